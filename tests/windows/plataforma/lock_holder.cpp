// The other process of the file lock tests: lock_holder <file> [hold]
//
// Tries FileLock::try_exclusive on <file>. Exit status 0 when it took the lock, 3 when another
// handle holds it, 1 on an error (its text on stderr). With "hold", once it holds the lock it
// writes "locked" and a line end to stdout and waits until it is ended from outside.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "shell/core/platform.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  auto lock = shell::platform::FileLock::try_exclusive(argv[1]);
  if (!lock) {
    std::fprintf(stderr, "%s\n", lock.error().c_str());
    return 1;
  }
  if (!*lock) return 3;
  if (argc > 2 && std::strcmp(argv[2], "hold") == 0) {
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    for (;;) Sleep(INFINITE);
  }
  return 0;
}
