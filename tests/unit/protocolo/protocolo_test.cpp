// The jogo scheme handler against a real game folder signed by the fixture signer.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "apoio/app_gravador.hpp"
#include "apoio/jogo_instalado.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "jogo/digestos.hpp"
#include "jogo/estado.hpp"
#include "jogo/lista.hpp"
#include "jogo/protocolo.hpp"

namespace fs = std::filesystem;

namespace {

// The token is lowercase, so upper-casing it gives a different string. The start page is served
// only when one piece of the query is exactly t= followed by this token.
const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kIndex = "<!doctype html><title>jogo</title><p>ola</p>\n";
// The refusal page, written out here so that every 403 below is checked against the page itself.
const std::string kRecusa =
    "<!doctype html><meta charset=utf-8><title>TORVANEL</title><body style=\""
    "background:#0b0716;color:#f1eadb;font:18px sans-serif;display:grid;place-items:center;height:100vh;margin:0"
    "\"><p>Abra o TORVANEL pelo launcher.</p>";
const std::string kHtml = "text/html; charset=utf-8";
const std::string kTexto = "text/plain; charset=utf-8";
const std::string kBinario = "application/octet-stream";

// These names and bytes are installed as the game. The upper-case suffix, the name with no suffix
// and the subfolder let the tests show that types follow the exact suffix and that paths are
// matched exactly.
const std::map<std::string, std::string> kJogo = {
    {"index.html", kIndex},           {"app.js", "console.log('jogo');\n"},
    {"dados.json", "{\"fase\":1}"},   {"img/logo.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
    {"estilo.css", "body{margin:0}"}, {"mapa.HTML", "<p>mapa</p>"},
    {"sub/index.html", "<p>sub</p>"}, {"Sem-sufixo", "dados"},
};

class Protocolo : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the source files are written here. Nothing is installed until a test calls instalar(),
    // so a test can also run with no list at all.
    teste::escrever_arquivos(fonte_ / "", kJogo);
    ::setenv("TORVANEL_PASTA_JOGO", (pasta_ / "jogo").c_str(), 1);
    // The handler reads this state from the app's managed states and stops the process without it
    // (see ProtocoloSemEstado), so the fixture registers one holding kToken.
    estado_ = std::make_shared<jogo::Estado>(kToken);
    app_.estados().manage(estado_);
  }
  // The folder variable is removed so one test's folder does not leak into the next test.
  void TearDown() override { ::unsetenv("TORVANEL_PASTA_JOGO"); }

  void instalar() { teste::instalar_jogo(fonte_.caminho(), pasta_ / "jogo", 3); }
  // This is where the installer keeps a listed file: under arquivos, named by the SHA-256 hex of
  // its content. A test can use it to alter, remove or replace the stored copy of one path.
  fs::path armazenado(const std::string& caminho) {
    return pasta_ / "jogo" / "arquivos" / jogo::sha256_hex(kJogo.at(caminho));
  }
  shell::SchemeResponse pedir(const std::string& url) { return jogo::responder_jogo(app_, url); }

  teste::PastaTemporaria fonte_{"jogo-fonte"};
  teste::PastaTemporaria pasta_{"jogo-pasta"};
  teste::AppGravador app_;
  std::shared_ptr<jogo::Estado> estado_;
};

// Every answer must carry exactly two headers, Content-Type and then Cache-Control no-store, in
// that order. The url argument only labels failure messages.
void esperar(const shell::SchemeResponse& r, int status, const std::string& tipo, const std::string& corpo,
             const std::string& url) {
  EXPECT_EQ(r.status, status) << url;
  ASSERT_EQ(r.headers.size(), 2u) << url;
  EXPECT_EQ(r.headers[0], (std::pair<std::string, std::string>{"Content-Type", tipo})) << url;
  EXPECT_EQ(r.headers[1], (std::pair<std::string, std::string>{"Cache-Control", "no-store"})) << url;
  EXPECT_EQ(r.body.view(), corpo) << url;
}

}  // namespace

TEST(PaginaRecusa, TextoFixo) {
  // Pins the page's length, so any edit to this copy or to the handler's constant shows up as a
  // failure.
  EXPECT_EQ(kRecusa.size(), 217u);
  EXPECT_EQ(jogo::kPaginaRecusa, kRecusa);
}

TEST_F(Protocolo, TabelaDeRespostas) {
  instalar();
  const std::string script = "<script>try{}catch(e){}</script>";
  // With a script set, the start page is the script followed by the stored index.html bytes.
  estado_->trocar_script(script);
  const std::string comeco = script + kIndex;
  const std::string t = "t=" + kToken;
  // An upper-case copy of the token, which must be refused because the token comparison is
  // case-sensitive.
  std::string maiusculo = kToken;
  for (auto& c : maiusculo) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Token rules: the start page is admitted when any &-separated piece equals t= plus the token,
  // even beside a wrong t= or empty pieces. The fragment is not searched. Nothing is
  // percent-decoded, so %30 or %3D does not match. Path rules: paths match the list exactly and
  // case-sensitively. Empty segments inside a path, .. and the installer's own files get 404, even
  // with a valid token.
  const struct {
    std::string url;
    int status;
    std::string tipo, corpo;
  } casos[] = {
      // The start page: the token in one "&" piece of the query, exactly.
      {"jogo://localhost/index.html?api=http%3A%2F%2F127.0.0.1%3A3000&" + t, 200, kHtml, comeco},
      {"jogo://localhost/index.html?" + t, 200, kHtml, comeco},
      {"jogo://localhost/?" + t, 200, kHtml, comeco},
      {"jogo://localhost?" + t, 200, kHtml, comeco},
      {"jogo://localhost//index.html?" + t, 200, kHtml, comeco},
      {"jogo://localhost/index.html?t=errado&" + t, 200, kHtml, comeco},
      {"jogo://localhost/index.html?&&" + t + "&t=", 200, kHtml, comeco},
      {"jogo://localhost/index.html?" + t + "#t=x", 200, kHtml, comeco},
      {"http://jogo.localhost/index.html?" + t, 200, kHtml, comeco},
      {"jogo://localhost/", 403, kHtml, kRecusa},
      {"jogo://localhost", 403, kHtml, kRecusa},
      {"jogo://localhost///", 403, kHtml, kRecusa},
      {"jogo://localhost/index.html", 403, kHtml, kRecusa},
      {"jogo://localhost/index.html?t=" + maiusculo, 403, kHtml, kRecusa},
      {"jogo://localhost/index.html?" + t + "x", 403, kHtml, kRecusa},
      {"jogo://localhost/index.html?" + t + "%20", 403, kHtml, kRecusa},
      {"jogo://localhost/index.html?t=%30" + kToken.substr(1), 403, kHtml, kRecusa},
      {"jogo://localhost/index.html?t%3D" + kToken, 403, kHtml, kRecusa},
      {"jogo://localhost/index.html?x" + t, 403, kHtml, kRecusa},
      {"jogo://localhost/index.html#" + t, 403, kHtml, kRecusa},
      {"jogo://localhost/index.html?t=" + kToken.substr(1), 403, kHtml, kRecusa},
      // Other listed files need no token; the query plays no part; the type comes from the path.
      {"jogo://localhost/app.js", 200, "text/javascript; charset=utf-8", kJogo.at("app.js")},
      {"jogo://localhost/app.js?v=2", 200, "text/javascript; charset=utf-8", kJogo.at("app.js")},
      {"jogo://localhost/dados.json", 200, "application/json", kJogo.at("dados.json")},
      {"jogo://localhost/img/logo.png", 200, "image/png", kJogo.at("img/logo.png")},
      {"jogo://localhost/estilo.css", 200, kBinario, kJogo.at("estilo.css")},
      {"jogo://localhost/mapa.HTML", 200, kBinario, kJogo.at("mapa.HTML")},
      {"jogo://localhost/Sem-sufixo", 200, kBinario, kJogo.at("Sem-sufixo")},
      {"jogo://localhost/sub/index.html", 200, kHtml, kJogo.at("sub/index.html")},
      // Paths the list does not name, or that break the path rule (nothing is decoded).
      {"jogo://localhost/Index.html", 404, kTexto, "nao encontrado"},
      {"jogo://localhost/outro.js", 404, kTexto, "nao encontrado"},
      {"jogo://localhost/app%2Ejs", 404, kTexto, "nao encontrado"},
      {"jogo://localhost/img/", 404, kTexto, "nao encontrado"},
      {"jogo://localhost/img//logo.png", 404, kTexto, "nao encontrado"},
      {"jogo://localhost/img/../index.html?" + t, 404, kTexto, "nao encontrado"},
      {"jogo://localhost/.publicado/manifest.json", 404, kTexto, "nao encontrado"},
      {"jogo://localhost/instalado.json", 404, kTexto, "nao encontrado"},
  };
  // Every case goes through the same two-header check, so the answers differ only in status, type
  // and body.
  for (const auto& c : casos) esperar(pedir(c.url), c.status, c.tipo, c.corpo, c.url);
}

TEST_F(Protocolo, ScriptDoMomentoNaFrenteDaPagina) {
  instalar();
  const std::string url = "jogo://localhost/index.html?t=" + kToken;
  esperar(pedir(url), 200, kHtml, kIndex, url);  // no jogo_abrir yet: the file alone
  // Each swap replaces the previous script rather than adding to it: the next answer carries only
  // the newest one.
  estado_->trocar_script("<script>1</script>");
  esperar(pedir(url), 200, kHtml, "<script>1</script>" + kIndex, url);
  estado_->trocar_script("<script>2</script>");
  esperar(pedir(url), 200, kHtml, "<script>2</script>" + kIndex, url);
}

// Without a valid signed list, listed paths get the refusal page with 403 rather than a 404.
TEST_F(Protocolo, SemListaValidaRecusaQualquerCaminho) {
  const std::string com_token = "jogo://localhost/index.html?t=" + kToken;
  // Nothing installed.
  esperar(pedir(com_token), 403, kHtml, kRecusa, com_token);
  esperar(pedir("jogo://localhost/app.js"), 403, kHtml, kRecusa, "app.js");
  // A list whose signature no longer matches its bytes.
  instalar();
  // Appending one space changes the list's bytes after signing, so its signature check fails.
  std::ofstream(pasta_ / "jogo" / "instalado.json", std::ios::app) << " ";
  esperar(pedir(com_token), 403, kHtml, kRecusa, com_token);
  esperar(pedir("jogo://localhost/app.js"), 403, kHtml, kRecusa, "app.js");
  // The path rule and the token still answer first.
  esperar(pedir("jogo://localhost/a%2Fb"), 404, kTexto, "nao encontrado", "a%2Fb");
  esperar(pedir("jogo://localhost/index.html"), 403, kHtml, kRecusa, "sem token");
}

// With the folder variable unset and the recorder told to fail the data-folder lookup, the game
// folder cannot be found. Listed paths then get 500 with the body erro, while the token check and
// the path rule still answer first.
TEST_F(Protocolo, PastaSemResolverDaErro) {
  instalar();
  ::unsetenv("TORVANEL_PASTA_JOGO");
  app_.responder_dados(std::nullopt, "unknown path");
  esperar(pedir("jogo://localhost/app.js"), 500, kTexto, "erro", "app.js");
  esperar(pedir("jogo://localhost/index.html?t=" + kToken), 500, kTexto, "erro", "index");
  esperar(pedir("jogo://localhost/index.html"), 403, kHtml, kRecusa, "sem token");
  esperar(pedir("jogo://localhost/%41"), 404, kTexto, "nao encontrado", "%41");
}

TEST_F(Protocolo, ArquivoArmazenadoFaltandoOuAlterado) {
  instalar();
  const std::string faltando = "arquivo do jogo faltando: abra o launcher para reparar";
  const std::string alterado = "arquivo do jogo alterado: abra o launcher para reparar";
  // Both messages are pinned at 54 bytes each, so a wording change shows up here.
  EXPECT_EQ(faltando.size(), 54u);
  EXPECT_EQ(alterado.size(), 54u);

  // Appending to the stored copy makes its hash differ from its name, which is answered as altered
  // with 500.
  std::ofstream(armazenado("app.js"), std::ios::app) << "//";
  esperar(pedir("jogo://localhost/app.js"), 500, kTexto, alterado, "app.js alterado");
  // The start page's stored copy is checked the same way when a valid token is given.
  std::ofstream(armazenado("index.html"), std::ios::trunc) << "<p>outro</p>";
  esperar(pedir("jogo://localhost/index.html?t=" + kToken), 500, kTexto, alterado, "index alterado");

  // A removed copy, or a folder standing in its place, counts as missing: 404 with the repair
  // message instead of 500.
  fs::remove(armazenado("dados.json"));
  esperar(pedir("jogo://localhost/dados.json"), 404, kTexto, faltando, "dados.json removido");
  fs::remove(armazenado("estilo.css"));
  fs::create_directory(armazenado("estilo.css"));
  esperar(pedir("jogo://localhost/estilo.css"), 404, kTexto, faltando, "pasta no lugar");

  // The others are still served.
  esperar(pedir("jogo://localhost/img/logo.png"), 200, "image/png", kJogo.at("img/logo.png"), "logo");
}

// A stored file that is not a regular file, or larger than any list admits, is missing for the
// handler: answered at once, never waited on (a FIFO) or read without end (a link to /dev/zero).
TEST_F(Protocolo, ArmazenadoQueNaoEhArquivoComumFalta) {
  instalar();
  const std::string faltando = "arquivo do jogo faltando: abra o launcher para reparar";
  fs::remove(armazenado("mapa.HTML"));
  // mkfifo returns 0 on success; the FIFO now takes the stored copy's name.
  ASSERT_EQ(::mkfifo(armazenado("mapa.HTML").c_str(), 0600), 0);
  fs::remove(armazenado("sub/index.html"));
  fs::create_symlink("/dev/zero", armazenado("sub/index.html"));
  // One byte over the limit gives the missing message, not the altered one, even though the
  // content no longer matches its hash.
  fs::resize_file(armazenado("Sem-sufixo"), jogo::tamanho_maximo_arquivo + 1);
  esperar(pedir("jogo://localhost/mapa.HTML"), 404, kTexto, faltando, "fifo");
  esperar(pedir("jogo://localhost/sub/index.html"), 404, kTexto, faltando, "/dev/zero");
  esperar(pedir("jogo://localhost/Sem-sufixo"), 404, kTexto, faltando, "maior que o limite");
  // A stored file that was not touched is still served normally after the others fail.
  esperar(pedir("jogo://localhost/app.js"), 200, "text/javascript; charset=utf-8", kJogo.at("app.js"), "app.js");
}

// Whatever the method, each URL gets the same status, type and body as a plain GET. This holds
// even with a Range header, an Origin, a request body and a context naming another window.
TEST_F(Protocolo, TodoMetodoComoGet) {
  instalar();
  estado_->trocar_script("<script>s</script>");
  const std::string urls[] = {"jogo://localhost/app.js", "jogo://localhost/index.html?t=" + kToken,
                              "jogo://localhost/index.html", "jogo://localhost/x.js"};
  for (const auto& url : urls) {
    const auto get = pedir(url);
    for (const char* metodo : {"HEAD", "POST", "PUT", "OPTIONS"}) {
      shell::SchemeRequest req{metodo, url, {{"Range", "bytes=0-3"}, {"Origin", "null"}}, "corpo=1"};
      // The no-op deleter lets the context point at the fixture's recorder without taking
      // ownership of it.
      shell::SchemeContext ctx{std::shared_ptr<shell::AppHandle>(&app_, [](shell::AppHandle*) {}), "outra"};
      int respostas = 0;
      jogo::protocolo_jogo(ctx, req, [&](shell::SchemeResponse r) {
        ++respostas;
        esperar(r, get.status, get.headers[0].second, std::string(get.body.view()), std::string(metodo) + " " + url);
      });
      EXPECT_EQ(respostas, 1);  // answered once, before returning
    }
  }
}

TEST(ProtocoloSemEstado, ParaOProcesso) {
  teste::AppGravador app;
  // EXPECT_DEATH runs the call in a child process, which must die printing "state not managed"
  // when no Estado is managed.
  EXPECT_DEATH(jogo::responder_jogo(app, "jogo://localhost/app.js"), "state not managed");
  // The path rule answers before the state is looked up.
  EXPECT_EQ(jogo::responder_jogo(app, "jogo://localhost/a%2Fb").status, 404);
}
