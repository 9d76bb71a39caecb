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
  return ler_lista_assinada(pasta / "instalado.json", pasta / "instalado.sig");
}

std::optional<Manifesto> ler_lista_assinada(const std::filesystem::path& lista,
                                            const std::filesystem::path& assinatura) {
  // The signature is not opened when the list cannot be read.
  auto bytes = ler_arquivo(lista, tamanho_maximo_documento);
  if (!bytes) return std::nullopt;
  auto texto = ler_arquivo(assinatura, tamanho_maximo_assinatura);
  if (!texto || !shell::utf8_valid(*texto)) return std::nullopt;
  auto m = verificar_lista(*bytes, *texto);
  if (!m) return std::nullopt;
  return std::move(m).value();
}

}  // namespace jogo
