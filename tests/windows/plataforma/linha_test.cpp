// A job on a thread of its own stack size on Windows, where the main thread's stack is whatever
// the executable was linked with.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>

#include "shell/core/platform.hpp"

namespace {

// Uses `bytes` of the stack, every page of it.
[[gnu::noinline]] int usar_pilha(std::size_t bytes) {
  constexpr std::size_t kBloco = 1 << 20;
  volatile char bloco[kBloco];
  for (std::size_t i = kBloco; i > 0; i -= 1024) bloco[i - 1] = 1;
  // Read after the deeper call, so that this frame lives until that one has returned.
  const int abaixo = bytes > kBloco ? usar_pilha(bytes - kBloco) : 0;
  return abaixo + bloco[kBloco - 1];
}

TEST(RunOnThread, RunsTheJobOnAThreadOfItsOwnWithTheStackAskedFor) {
  // 12 MiB of stack: far beyond a thread's default reservation (the executable's, 2 MiB here).
  const DWORD chamador = GetCurrentThreadId();
  DWORD executor = chamador;
  int usado = 0;
  auto r = shell::platform::run_on_thread(16u << 20, [&] {
    executor = GetCurrentThreadId();
    usado = usar_pilha(12u << 20);
  });
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(usado, 12);  // the call returns once the job has ended
  EXPECT_NE(executor, chamador);
}

}  // namespace
