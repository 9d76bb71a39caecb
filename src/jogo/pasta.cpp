#include "jogo/pasta.hpp"

#include "shell/core/platform.hpp"

namespace jogo {

Resultado<std::filesystem::path> pasta_jogo(const shell::AppHandle& app) {
  if (auto v = shell::platform::env_var("TORVANEL_PASTA_JOGO")) {
    // The value is UTF-8; taken as such on every platform.
    return std::filesystem::path(std::u8string(v->begin(), v->end()));
  }
  auto dados = app.app_local_data_dir();
  if (!dados) return error(dados.take_error());
  return *dados / "jogo";
}

}  // namespace jogo
