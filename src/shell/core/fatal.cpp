#include "shell/core/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace shell {

void fatal(std::string_view message) {
  // Standard error is unbuffered: the text is out before the process ends, whichever thread calls.
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace shell
