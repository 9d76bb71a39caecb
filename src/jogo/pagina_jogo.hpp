// The game page's address, as `jogo_abrir` gives it to the launcher page, and the game servers
// that address may name.
#pragma once

#include <string>
#include <string_view>

#include "shell/core/platform.hpp"

namespace jogo {

// Whether the game page may be pointed at the game server `api`: exactly
// "http://localhost:3000" or "http://127.0.0.1:3000", or anything that begins with "https://".
bool servidor_permitido(std::string_view api) noexcept;

// The game page address for `api` and this run's token: "index.html" with the query parts `api` and
// `t` below the `jogo` scheme's root in `forma` (this platform's unless a test names another).
std::string endereco_jogo(std::string_view api, std::string_view token,
                          shell::platform::SchemeForm forma = shell::platform::scheme_form());

}  // namespace jogo
