// The game page's address, as `jogo_abrir` gives it to the launcher page, and the game servers
// that address may name.
#pragma once

#include <string>
#include <string_view>

namespace jogo {

// Whether the game page may be pointed at the game server `api`: exactly
// "http://localhost:3000" or "http://127.0.0.1:3000", or anything that begins with "https://".
bool servidor_permitido(std::string_view api) noexcept;

// The game page address for `api` and this run's token.
std::string endereco_jogo(std::string_view api, std::string_view token);

}  // namespace jogo
