#include "shell/core/sodium.hpp"

#include <sodium.h>

#include "shell/core/fatal.hpp"

namespace shell {

void sodium_ready() {
  // sodium_init is itself safe to call from several threads; the flag spares the later calls.
  static const bool ready = sodium_init() >= 0;
  if (!ready) fatal("libsodium indisponível");
}

}  // namespace shell
