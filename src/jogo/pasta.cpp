/*
 * Locates the game folder and reads, locks and commits its installed signed list.
 * ler_lista_assinada yields a Manifesto only when both files fit their size caps and verify
 * together. gravar_instalado renames the signature before the list, so an interrupted commit
 * leaves a pair that fails to verify, and readers get nothing until concluir_gravacao_interrompida
 * renames the pending list into place.
 */
#include "jogo/pasta.hpp"

#include <system_error>

#include "jogo/arquivo.hpp"
#include "jogo/base64.hpp"
#include "shell/core/utf8.hpp"

namespace jogo {
namespace fs = std::filesystem;

Resultado<fs::path> pasta_jogo(const shell::AppHandle& app) {
  if (auto v = shell::platform::env_var("TORVANEL_PASTA_JOGO")) {
    // The value is UTF-8; taken as such on every platform.
    return fs::path(std::u8string(v->begin(), v->end()));
  }
  auto dados = app.app_local_data_dir();
  if (!dados) return error(dados.take_error());
  return *dados / "jogo";
}

std::optional<Manifesto> ler_instalado(const fs::path& pasta) {
  return ler_lista_assinada(pasta / "instalado.json", pasta / "instalado.sig");
}

std::optional<Manifesto> ler_lista_assinada(const fs::path& lista, const fs::path& assinatura) {
  // The signature is not opened when the list cannot be read.
  auto bytes = shell::platform::read_file(lista, tamanho_maximo_documento);
  if (!bytes) return std::nullopt;
  auto texto = shell::platform::read_file(assinatura, tamanho_maximo_assinatura);
  if (!texto || !shell::utf8_valid(*texto)) return std::nullopt;
  auto m = verificar_lista(*bytes, *texto);
  if (!m) return std::nullopt;
  return std::move(m).value();
}

Resultado<shell::platform::FileLock> travar_pasta(const fs::path& pasta) {
  auto trava = shell::platform::FileLock::try_exclusive(pasta / "atualizacao.trava");
  if (!trava) return error(trava.take_error());
  // The lock call worked but got nothing, meaning another handle holds the file.
  if (!*trava) return error(erro_outro_launcher);
  return std::move(**trava);
}

void concluir_gravacao_interrompida(const fs::path& pasta) {
  const fs::path json_novo = pasta / "instalado.json.novo";
  if (!ler_lista_assinada(json_novo, pasta / "instalado.sig")) return;
  std::error_code ec;
  // A failed rename is ignored: the .novo file stays, and the next run tries again.
  fs::rename(json_novo, pasta / "instalado.json", ec);
}

Resultado<void> gravar_instalado(const fs::path& pasta, std::string_view lista, std::string_view assinatura) {
  const fs::path json_novo = pasta / "instalado.json.novo";
  const fs::path sig_novo = pasta / "instalado.sig.novo";
  if (auto r = gravar_arquivo(json_novo, lista); !r) return r;
  if (auto r = gravar_arquivo(sig_novo, aparar_espacos(assinatura)); !r) return r;
  std::error_code ec;
  fs::rename(sig_novo, pasta / "instalado.sig", ec);
  // When the signature rename fails, the list is not touched, so the installed pair stays as it
  // was.
  if (auto r = erro_em_texto(ec); !r) return r;
  fs::rename(json_novo, pasta / "instalado.json", ec);
  return erro_em_texto(ec);
}

}  // namespace jogo
