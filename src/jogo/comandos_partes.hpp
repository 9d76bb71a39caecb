// Pieces of the settings script and of the game page address, declared for their unit tests: the
// program itself reaches them only through montar_script and endereco_jogo.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace jogo {

// Appends `localStorage.setItem(<key>,<value>);` to `script`, both as JSON string literals.
void acrescentar_item(std::string& script, std::string_view chave, std::string_view valor);

// The sound object's JSON text for a `snd` value: {"on":..,"vm":..,"vs":..}.
std::string texto_som(const nlohmann::json& snd);

// Percent-encodes every UTF-8 byte except A-Z a-z 0-9 - . _ ~ (upper-case hex digits).
std::string codificar_url(std::string_view texto);

}  // namespace jogo
