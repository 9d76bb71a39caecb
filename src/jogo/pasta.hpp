// The game folder: where it is, and the installed list it holds.
//
// Layout, relative to the folder: instalado.json and instalado.sig (the installed signed list,
// byte for byte as downloaded), arquivos/<sha256> (the content-addressed store), and the
// temporaries arquivos/<sha256>.baixando, instalado.json.novo and instalado.sig.novo.
#pragma once

#include <filesystem>

#include "jogo/resultado.hpp"
#include "shell/core/app_handle.hpp"

namespace jogo {

// TORVANEL_PASTA_JOGO unchanged when it is set to valid Unicode (empty: the working directory);
// else the application's local data folder joined with "jogo"; else the resolver's error text
// ("unknown path"). Consults the environment and the resolver on every call.
Resultado<std::filesystem::path> pasta_jogo(const shell::AppHandle& app);

}  // namespace jogo
