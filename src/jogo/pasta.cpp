#include "jogo/pasta.hpp"

#include "jogo/arquivo.hpp"
#include "shell/core/platform.hpp"
#include "shell/core/utf8.hpp"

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

std::optional<Manifesto> ler_instalado(const std::filesystem::path& pasta) {
  auto lista = ler_arquivo(pasta / "instalado.json", tamanho_maximo_documento);
  if (!lista) return std::nullopt;
  auto assinatura = ler_arquivo(pasta / "instalado.sig", tamanho_maximo_assinatura);
  if (!assinatura || !shell::utf8_valid(*assinatura)) return std::nullopt;
  auto m = verificar_lista(*lista, *assinatura);
  if (!m) return std::nullopt;
  return std::move(m).value();
}

}  // namespace jogo
