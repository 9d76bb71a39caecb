/*
 * Creates the state with a hex token from 24 random platform bytes; without a random source the
 * process stops.
 */
#include "jogo/estado.hpp"

#include "jogo/digestos.hpp"
#include "shell/core/fatal.hpp"
#include "shell/core/platform.hpp"

namespace jogo {

std::shared_ptr<Estado> novo_estado() {
  auto bytes = shell::platform::random_bytes(24);
  if (!bytes) shell::fatal("sem gerador aleatório: " + bytes.error());
  return std::make_shared<Estado>(hex_minusculo(*bytes));
}

}  // namespace jogo
