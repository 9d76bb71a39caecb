#include "jogo/protocolo.hpp"

#include <algorithm>
#include <utility>

#include "jogo/arquivo.hpp"
#include "jogo/caminho.hpp"
#include "jogo/digestos.hpp"
#include "jogo/estado.hpp"
#include "jogo/pasta.hpp"
#include "shell/core/fatal.hpp"

namespace jogo {

const std::string_view kPaginaRecusa =
    "<!doctype html><meta charset=utf-8><title>TORVANEL</title><body style=\""
    "background:#0b0716;color:#f1eadb;font:18px sans-serif;display:grid;place-items:center;"
    "height:100vh;margin:0\"><p>Abra o TORVANEL pelo launcher.</p>";

namespace {

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kTexto = "text/plain; charset=utf-8";
constexpr std::string_view kNaoEncontrado = "nao encontrado";
constexpr std::string_view kFaltando = "arquivo do jogo faltando: abra o launcher para reparar";
constexpr std::string_view kAlterado = "arquivo do jogo alterado: abra o launcher para reparar";
constexpr std::string_view kInicio = "index.html";

struct Partes {
  std::string_view caminho;
  std::string_view consulta;
};

// The path and query components of an address, split as RFC 3986 (appendix B) does:
// [scheme ":"] ["//" authority] path ["?" query] ["#" fragment].
Partes partes_endereco(std::string_view url) {
  const std::size_t dois_pontos = url.find_first_of(":/?#");
  if (dois_pontos != std::string_view::npos && dois_pontos > 0 && url[dois_pontos] == ':') {
    url.remove_prefix(dois_pontos + 1);
  }
  if (url.substr(0, 2) == "//") {
    const std::size_t fim = url.find_first_of("/?#", 2);
    url.remove_prefix(fim == std::string_view::npos ? url.size() : fim);
  }
  url = url.substr(0, url.find('#'));
  const std::size_t q = url.find('?');
  if (q == std::string_view::npos) return {url, {}};
  return {url.substr(0, q), url.substr(q + 1)};
}

// Whether one "&"-separated piece of the query is exactly "t=" + token.
bool token_presente(std::string_view consulta, std::string_view token) {
  for (;;) {
    const std::size_t e = consulta.find('&');
    const std::string_view peca = consulta.substr(0, e);
    if (peca.size() == token.size() + 2 && peca.substr(0, 2) == "t=" && peca.substr(2) == token) {
      return true;
    }
    if (e == std::string_view::npos) return false;
    consulta.remove_prefix(e + 1);
  }
}

// An answer with one of the fixed bodies.
shell::SchemeResponse resposta_fixa(int status, std::string_view tipo, std::string_view corpo) {
  return resposta(status, tipo, shell::ByteBuffer::copy_of(corpo));
}

}  // namespace

shell::SchemeResponse resposta(int status, std::string_view tipo, shell::ByteBuffer corpo) {
  shell::SchemeResponse r;
  r.status = status;
  r.headers = {{"Content-Type", std::string(tipo)}, {"Cache-Control", "no-store"}};
  r.body = std::move(corpo);
  return r;
}

std::string_view tipo_conteudo(std::string_view c) noexcept {
  if (c.ends_with(".html")) return kHtml;
  if (c.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (c.ends_with(".json")) return "application/json";
  if (c.ends_with(".png")) return "image/png";
  return "application/octet-stream";
}

shell::SchemeResponse responder_jogo(const shell::AppHandle& app, std::string_view url) {
  // The path without its leading slashes; the scheme's root is the start page.
  auto [caminho, consulta] = partes_endereco(url);
  caminho.remove_prefix(std::min(caminho.find_first_not_of('/'), caminho.size()));
  if (caminho.empty()) caminho = kInicio;
  if (!caminho_valido(caminho)) return resposta_fixa(404, kTexto, kNaoEncontrado);

  // Estado is managed before the application runs; its absence is a program error.
  auto gerenciado = app.state().get<Estado>();
  if (!gerenciado) shell::fatal(gerenciado.error());
  const Estado* estado = *gerenciado;

  // The start page only with this run's token.
  const bool inicio = caminho == kInicio;
  if (inicio && !token_presente(consulta, estado->token)) {
    return resposta_fixa(403, kHtml, kPaginaRecusa);
  }

  // The installed list, verified anew, and the entry for the path.
  auto pasta = pasta_jogo(app);
  if (!pasta) return resposta_fixa(500, kTexto, "erro");
  auto lista = ler_instalado(*pasta);
  if (!lista) return resposta_fixa(403, kHtml, kPaginaRecusa);
  const Arquivo* item = nullptr;
  for (const auto& a : lista->arquivos) {
    if (a.caminho == caminho) {
      item = &a;
      break;
    }
  }
  if (item == nullptr) return resposta_fixa(404, kTexto, kNaoEncontrado);

  // The stored file, hashed again: the disk may have changed since it was stored. Read up to the
  // largest size a list admits, so that a grown file is still told as altered. What is served is
  // the very buffer that was hashed, so a file changed after this read cannot slip through.
  auto dados = shell::platform::read_file(*pasta / "arquivos" / item->sha256, tamanho_maximo_arquivo);
  if (!dados) return resposta_fixa(404, kTexto, kFaltando);
  if (sha256_hex(*dados) != item->sha256) return resposta_fixa(500, kTexto, kAlterado);

  // The file as read; the start page with the settings script that jogo_abrir prepared in front
  // of it (the page copied once, behind the script, in the body).
  if (!inicio) return resposta(200, tipo_conteudo(caminho), std::move(*dados));
  auto pagina = shell::ByteBuffer::copy_of(estado->script());
  pagina.append(*dados);
  return resposta(200, kHtml, std::move(pagina));
}

void protocolo_jogo(const shell::SchemeContext& ctx, shell::SchemeRequest req, shell::SchemeResponder responder) {
  responder(responder_jogo(*ctx.app, req.url));
}

}  // namespace jogo
