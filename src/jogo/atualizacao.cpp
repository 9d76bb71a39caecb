#include "jogo/atualizacao.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "jogo/arquivo.hpp"
#include "jogo/base64.hpp"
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

// A run once the busy flag is held: the folder and a half-done commit finished, the server's
// list and the version guard, every entry stored, the commit and the clean-up.
Resultado<std::uint32_t> corpo_atualizacao(shell::AppHandle& app) {
  auto pasta = pasta_jogo(app);
  if (!pasta) return error(pasta.take_error());
  const fs::path loja = *pasta / "arquivos";
  {
    std::error_code ec;
    fs::create_directories(loja, ec);
    if (auto r = erro_em_texto(ec); !r) return error(r.take_error());
  }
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
  for (const auto& a : lista->arquivos) corrida.total += a.tamanho;
  corrida.arquivos = lista->arquivos.size();
  for (std::size_t i = 0; i < lista->arquivos.size(); ++i) {
    if (auto r = baixar_arquivo(corrida, lista->arquivos[i], i); !r) return error(r.take_error());
  }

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

Resultado<void> baixar_arquivo(CorridaAtualizacao& c, const Arquivo& entrada, std::size_t i) {
  const fs::path alvo = c.loja / entrada.sha256;
  // A stored file larger than the entry cannot match it: refused without a read.
  if (auto h = sha256_de_arquivo(alvo, entrada.tamanho); h && *h == entrada.sha256) {
    c.feito += entrada.tamanho;
    progresso(c, c.feito, i);
    return {};
  }

  auto resposta = c.cliente.buscar(c.base + "arquivos/" + entrada.sha256);
  if (!resposta) return error(resposta.take_error());

  fs::path temporario = alvo;
  temporario += ".baixando";
  ArquivoEscrita arquivo;
  if (auto r = arquivo.criar(temporario); !r) return r;

  Sha256 hash;
  std::uint64_t recebido = 0;
  for (;;) {
    auto pedaco = resposta->proximo_pedaco();
    if (!pedaco) {
      (void)arquivo.fechar();
      return error(pedaco.take_error());
    }
    if (!*pedaco) break;
    const std::string_view bytes = **pedaco;
    recebido += bytes.size();
    if (recebido > entrada.tamanho) {
      (void)arquivo.fechar();
      remover_sem_falha(temporario);
      return error(entrada.caminho + " veio maior que o esperado: descartado");
    }
    hash.atualizar(bytes);
    if (auto r = arquivo.escrever(bytes); !r) {
      (void)arquivo.fechar();
      return r;
    }
    progresso(c, c.feito + recebido, i);
  }
  if (auto r = arquivo.fechar(); !r) return r;
  if (recebido != entrada.tamanho || hash.fim() != entrada.sha256) {
    remover_sem_falha(temporario);
    return error(entrada.caminho + " não passou na conferência (hash): descartado. A versão instalada continua.");
  }

  std::error_code ec;
  fs::rename(temporario, alvo, ec);
  if (auto r = erro_em_texto(ec); !r) return r;
  c.feito += entrada.tamanho;
  progresso(c, c.feito, i);
  return {};
}

void concluir_gravacao_interrompida(const fs::path& pasta) {
  const fs::path json_novo = pasta / "instalado.json.novo";
  if (!ler_lista_assinada(json_novo, pasta / "instalado.sig")) return;
  std::error_code ec;
  fs::rename(json_novo, pasta / "instalado.json", ec);
}

Resultado<void> gravar_instalado(const fs::path& pasta, std::string_view lista, std::string_view assinatura) {
  const fs::path json_novo = pasta / "instalado.json.novo";
  const fs::path sig_novo = pasta / "instalado.sig.novo";
  if (auto r = gravar_arquivo(json_novo, lista); !r) return r;
  if (auto r = gravar_arquivo(sig_novo, aparar_espacos(assinatura)); !r) return r;
  std::error_code ec;
  fs::rename(sig_novo, pasta / "instalado.sig", ec);
  if (auto r = erro_em_texto(ec); !r) return r;
  fs::rename(json_novo, pasta / "instalado.json", ec);
  return erro_em_texto(ec);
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

Resultado<void> erro_em_texto(const std::error_code& ec) {
  if (!ec) return {};
  return error(texto_erro_sistema(ec));
}

}  // namespace jogo
