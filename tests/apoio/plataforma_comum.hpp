// Checks of the platform interface that the Linux build and the Windows cross-build both run, each
// against its own side of it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <thread>

#include "shell/core/platform.hpp"

namespace teste {

// Uses `bytes` of the stack, every page of it, in 1 MiB frames; gives the number of frames.
[[gnu::noinline]] inline int usar_pilha(std::size_t bytes) {
  constexpr std::size_t kBloco = 1 << 20;
  volatile char bloco[kBloco];
  // From the top down, as the stack grows, so that no page is skipped.
  for (std::size_t i = kBloco; i > 0; i -= 1024) bloco[i - 1] = 1;
  // Read after the deeper call, so that this frame lives until that one has returned.
  const int abaixo = bytes > kBloco ? usar_pilha(bytes - kBloco) : 0;
  return abaixo + bloco[kBloco - 1];
}

// run_on_thread with a stack of `pilha` bytes, for a job that uses `uso` bytes of it (more than a
// thread gets by default, so that only the size asked for holds it): the job runs on a thread of
// its own, and has ended when the call returns.
inline void verificar_run_on_thread(std::size_t pilha, std::size_t uso) {
  const auto chamador = std::this_thread::get_id();
  std::thread::id executor = chamador;
  int blocos = 0;
  auto r = shell::platform::run_on_thread(pilha, [&] {
    executor = std::this_thread::get_id();
    blocos = usar_pilha(uso);
  });
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(blocos, static_cast<int>(uso >> 20));
  EXPECT_NE(executor, chamador);
}

// remove_file in the empty folder `pasta`: a file goes; a folder and a missing name stay as they
// are, without a word.
inline void verificar_remove_file(const std::filesystem::path& pasta) {
  std::ofstream(pasta / "arquivo") << "x";
  std::filesystem::create_directory(pasta / "pasta");
  shell::platform::remove_file(pasta / "arquivo");
  shell::platform::remove_file(pasta / "pasta");
  shell::platform::remove_file(pasta / "nao-existe");
  EXPECT_FALSE(std::filesystem::exists(pasta / "arquivo"));
  EXPECT_TRUE(std::filesystem::is_directory(pasta / "pasta"));
}

}  // namespace teste
