// The launcher's three commands as the page invokes them through `ponte`: `jogo_estado`,
// `jogo_atualizar` and `jogo_abrir`, with the settings script and the game page address that
// `jogo_abrir` prepares for the jogo scheme.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "jogo/estado.hpp"
#include "jogo/resultado.hpp"
#include "shell/core/invocation.hpp"

namespace jogo {

// The command handler installed at start-up. Answers the invocation (now, or later from a task
// for `jogo_atualizar`) and returns true for the three names; any other name is left unanswered
// and gives false, so that the shell answers with its error for a command that does not exist.
bool despachar_comandos(shell::Invocation& inv);

// The managed Estado, or the shell's error for a state that is not managed, naming the type,
// `argumento` and `comando`.
Resultado<Estado*> obter_estado(std::string_view comando, std::string_view argumento,
                                const shell::Invocation& inv);

// Whether the game page may be pointed at the game server `api`: exactly
// "http://localhost:3000" or "http://127.0.0.1:3000", or anything that begins with "https://".
bool servidor_permitido(std::string_view api) noexcept;

// The settings script put in front of the game's index.html: one <script> line that writes
// morvil_gfx / morvil_gfx_user (from a valid `gfx`) and morvil_snd (when `snd` is present) into
// the game's local storage.
std::string montar_script(const nlohmann::json& cfg);

// Appends `localStorage.setItem(<key>,<value>);` to `script`, both as JSON string literals.
void acrescentar_item(std::string& script, std::string_view chave, std::string_view valor);

// The sound object's JSON text for a `snd` value: {"on":..,"vm":..,"vs":..}.
std::string texto_som(const nlohmann::json& snd);

// A volume as the sound object writes it: the shortest decimal form that reads back as the same
// double, always with a fraction part ("0.0", "0.45", "1.0", "-0.0"); a positive value below
// 0.00001 in exponent form ("1e-6", "1.25e-7").
std::string texto_volume(double v);

// Percent-encodes every UTF-8 byte except A-Z a-z 0-9 - . _ ~ (upper-case hex digits).
std::string codificar_url(std::string_view texto);

// The game page address for `api` and this run's token.
std::string endereco_jogo(std::string_view api, std::string_view token);

}  // namespace jogo
