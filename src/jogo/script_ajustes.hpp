// The settings script that `jogo_abrir` prepares and the jogo scheme puts in front of the game's
// index.html.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace jogo {

// One <script> line that writes morvil_gfx / morvil_gfx_user (from a valid `gfx`) and morvil_snd
// (when `snd` is present) into the game's local storage.
std::string montar_script(const nlohmann::json& cfg);

}  // namespace jogo
