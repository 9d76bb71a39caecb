#include "jogo/atualizacao.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "jogo/arquivo.hpp"
#include "jogo/atualizacao_entradas.hpp"
#include "jogo/conferencia.hpp"
#include "jogo/digestos.hpp"
#include "jogo/pasta.hpp"
#include "jogo/progresso.hpp"
#include "shell/core/utf8.hpp"

namespace jogo {
namespace fs = std::filesystem;

namespace {

// Clears the busy flag on every way out of a run.
class FimDaAtualizacao {
 public:
  explicit FimDaAtualizacao(Estado& e) : e_(e) {}
  ~FimDaAtualizacao() { e_.terminar_atualizacao(); }
  FimDaAtualizacao(const FimDaAtualizacao&) = delete;
  FimDaAtualizacao& operator=(const FimDaAtualizacao&) = delete;

 private:
  Estado& e_;
};

void progresso(CorridaAtualizacao& c, std::uint64_t feito, std::size_t i) {
  // A failed emission neither stops nor alters the run.
  (void)emitir_progresso(c.app, Progresso{feito, c.total, i + 1, c.arquivos});
}

void remover_sem_falha(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

Resultado<shell::ByteBuffer> baixar_inteiro_bytes(ClienteDownload& cliente, const std::string& endereco,
                                                  std::size_t limite, std::string_view excedido) {
  auto r = cliente.buscar(endereco);
  if (!r) return error(r.take_error());
  return r->ler_bytes(limite, excedido);
}

Resultado<std::string> baixar_inteiro_texto(ClienteDownload& cliente, const std::string& endereco, std::size_t limite,
                                            std::string_view excedido) {
  auto r = cliente.buscar(endereco);
  if (!r) return error(r.take_error());
  return r->ler_texto(limite, excedido);
}

// A run once the busy flag is held: the folder, its update lock and a half-done commit finished,
// the server's list and the version guard, every entry stored, the commit and the clean-up.
Resultado<std::uint32_t> corpo_atualizacao(shell::AppHandle& app) {
  auto pasta = pasta_jogo(app);
  if (!pasta) return error(pasta.take_error());
  const fs::path loja = *pasta / "arquivos";
  {
    std::error_code ec;
    fs::create_directories(loja, ec);
    if (auto r = erro_em_texto(ec); !r) return error(r.take_error());
  }
  // Held to the end of this function, past the clean-up: another launcher process that starts
  // an update of this folder meanwhile stops at once, having changed nothing.
  auto trava = travar_pasta(*pasta);
  if (!trava) return error(trava.take_error());
  concluir_gravacao_interrompida(*pasta);

  const std::string base = base_jogo();
  auto cliente = ClienteDownload::criar(base);
  if (!cliente) return error(cliente.take_error());

  auto bytes_lista =
      baixar_inteiro_bytes(*cliente, base + "manifest.json", tamanho_maximo_documento, erro_manifest_grande);
  if (!bytes_lista) return error(bytes_lista.take_error());
  auto assinatura =
      baixar_inteiro_texto(*cliente, base + "manifest.sig", tamanho_maximo_assinatura, erro_assinatura_grande);
  if (!assinatura) return error(assinatura.take_error());
  auto lista = verificar_lista(*bytes_lista, *assinatura);
  if (!lista) return error(lista.take_error());

  if (auto instalada = ler_instalado(*pasta); instalada && instalada->versao > lista->versao) {
    return error("a versão no servidor é mais velha que a instalada; nada foi mudado");
  }

  CorridaAtualizacao corrida{app, loja, base, *cliente};
  if (auto r = baixar_arquivos(corrida, lista->arquivos, fios_conferencia(loja)); !r) return error(r.take_error());

  if (auto r = gravar_instalado(*pasta, *bytes_lista, *assinatura); !r) return error(r.take_error());
  limpar_arquivos(loja, *lista);
  return lista->versao;
}

}  // namespace

Resultado<std::uint32_t> jogo_atualizar(shell::AppHandle& app, Estado& estado) {
  if (!estado.comecar_atualizacao()) return error("já está atualizando");
  FimDaAtualizacao fim(estado);
  return corpo_atualizacao(app);
}

namespace {

// Makes arquivos/<sha256> of entry `i` present and correct: kept when the check finds it stored,
// else downloaded and renamed into place, which the check then knows.
Resultado<void> baixar_arquivo(CorridaAtualizacao& c, ConferenciaGuardados& guardados, const Arquivo& entrada,
                               std::size_t i) {
  const fs::path alvo = c.loja / entrada.sha256;
  if (guardados.guardado(i)) {
    c.feito += entrada.tamanho;
    progresso(c, c.feito, i);
    return {};
  }

  auto resposta = c.cliente.buscar(c.base + "arquivos/" + entrada.sha256);
  if (!resposta) return error(resposta.take_error());

  fs::path temporario = alvo;
  temporario += ".baixando";
  shell::platform::OutputFile arquivo;
  if (auto r = arquivo.create(temporario); !r) return r;

  Sha256 hash;
  std::uint64_t recebido = 0;
  for (;;) {
    auto pedaco = resposta->proximo_pedaco();
    if (!pedaco) {
      (void)arquivo.close();
      return error(pedaco.take_error());
    }
    if (!*pedaco) break;
    const std::string_view bytes = **pedaco;
    recebido += bytes.size();
    if (recebido > entrada.tamanho) {
      (void)arquivo.close();
      remover_sem_falha(temporario);
      return error(entrada.caminho + " veio maior que o esperado: descartado");
    }
    hash.atualizar(bytes);
    if (auto r = arquivo.write(bytes); !r) {
      (void)arquivo.close();
      return r;
    }
    progresso(c, c.feito + recebido, i);
  }
  if (auto r = arquivo.close(); !r) return r;
  if (recebido != entrada.tamanho || hash.fim() != entrada.sha256) {
    remover_sem_falha(temporario);
    return error(entrada.caminho + " não passou na conferência (hash): descartado. A versão instalada continua.");
  }

  std::error_code ec;
  fs::rename(temporario, alvo, ec);
  if (auto r = erro_em_texto(ec); !r) return r;
  guardados.colocado(i);
  c.feito += entrada.tamanho;
  progresso(c, c.feito, i);
  return {};
}

}  // namespace

Resultado<void> baixar_arquivos(CorridaAtualizacao& c, std::span<const Arquivo> entradas, unsigned fios) {
  c.feito = 0;
  c.total = 0;
  for (const auto& a : entradas) c.total += a.tamanho;
  c.arquivos = entradas.size();
  // Destroyed on every way out: a run that ends early stops the hashing at once.
  ConferenciaGuardados guardados(c.loja, entradas, fios);
  for (std::size_t i = 0; i < entradas.size(); ++i) {
    if (auto r = baixar_arquivo(c, guardados, entradas[i], i); !r) return r;
  }
  return {};
}

void limpar_arquivos(const fs::path& loja, const Manifesto& lista) {
  const auto manter = hashes_em_uso(lista.arquivos);
  // The names are gathered first, so that removing does not disturb the listing.
  std::vector<fs::path> remover;
  std::error_code ec;
  fs::directory_iterator it(loja, ec);
  if (ec) return;
  for (const fs::directory_iterator fim; it != fim; it.increment(ec)) {
    if (ec) break;
    const auto nome8 = it->path().filename().u8string();
    const std::string nome =
        shell::utf8_lossy(std::string_view(reinterpret_cast<const char*>(nome8.data()), nome8.size()));
    if (manter.contains(nome)) continue;
    // Removed as a file only: a sub-folder stays, even an empty one.
    std::error_code ec_tipo;
    if (it->symlink_status(ec_tipo).type() == fs::file_type::directory) continue;
    remover.push_back(it->path());
  }
  for (const auto& p : remover) remover_sem_falha(p);
}

std::unordered_set<std::string_view> hashes_em_uso(std::span<const Arquivo> entradas) {
  std::unordered_set<std::string_view> s;
  s.reserve(entradas.size());
  for (const auto& a : entradas) s.insert(a.sha256);
  return s;
}

}  // namespace jogo
