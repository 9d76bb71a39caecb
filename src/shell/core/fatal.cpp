#include "shell/core/fatal.hpp"

#include <unistd.h>

#include <cstdlib>

namespace shell {

void fatal(std::string_view message) {
  // write(2) directly: no locale, no buffering, safe from any thread.
  std::string_view rest = message;
  while (!rest.empty()) {
    ssize_t n = ::write(2, rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  (void)!::write(2, "\n", 1);
  std::_Exit(1);
}

}  // namespace shell
