// The POSIX side of the platform interface where no other suite reaches it: a job on a thread of
// its own stack size, and removing a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "apoio/pasta_temporaria.hpp"
#include "shell/core/platform.hpp"

namespace {

namespace fs = std::filesystem;

// Uses `bytes` of the stack, every page of it.
[[gnu::noinline]] int use_stack(std::size_t bytes) {
  constexpr std::size_t kBlock = 1 << 20;
  volatile char block[kBlock];
  // From the top down, as the stack grows, so that no page is skipped.
  for (std::size_t i = kBlock; i > 0; i -= 1024) block[i - 1] = 1;
  // Read after the deeper call, so that this frame lives until that one has returned.
  const int below = bytes > kBlock ? use_stack(bytes - kBlock) : 0;
  return below + block[kBlock - 1];
}

TEST(RunOnThread, RunsTheJobOnAThreadOfItsOwnWithTheStackAskedFor) {
  // 24 MiB of stack: three times what a thread gets by default, so only the size asked for holds it.
  const auto caller = std::this_thread::get_id();
  std::thread::id runner;
  bool done = false;
  auto r = shell::platform::run_on_thread(32u << 20, [&] {
    runner = std::this_thread::get_id();
    EXPECT_EQ(use_stack(24u << 20), 24);
    done = true;
  });
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(done);  // the call returns once the job has ended
  EXPECT_NE(runner, caller);
}

TEST(RemoveFile, RemovesAFileAndLeavesWhatItCannot) {
  teste::PastaTemporaria t;
  std::ofstream(t / "file") << "x";
  fs::create_directory(t / "folder");
  shell::platform::remove_file(t / "file");
  shell::platform::remove_file(t / "folder");   // a folder is not a file
  shell::platform::remove_file(t / "missing");  // nothing there: nothing to do
  EXPECT_FALSE(fs::exists(t / "file"));
  EXPECT_TRUE(fs::is_directory(t / "folder"));
}

}  // namespace
