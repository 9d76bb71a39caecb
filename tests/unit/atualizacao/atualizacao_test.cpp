// The parts of the update that need no download server: the busy flag and the early failures,
// a folder that another launcher is updating, the clean-up and its keep set. Real files in a
// temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "apoio/app_gravador.hpp"
#include "apoio/arquivos_pasta.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "assinatura.hpp"
#include "jogo/atualizacao.hpp"
#include "jogo/pasta.hpp"

namespace fs = std::filesystem;

namespace {

using teste::escrever;
using teste::ler;
using teste::nomes;

jogo::Arquivo entrada(std::string caminho, std::string sha) { return {std::move(caminho), std::move(sha), 1}; }

const std::string kA(64, 'a');
const std::string kB(64, 'b');

}  // namespace

TEST(JogoAtualizar, OcupadoRecusaSemMexerNaBandeira) {
  teste::AppGravador app;
  jogo::Estado estado("t");
  ASSERT_TRUE(estado.comecar_atualizacao());
  auto r = jogo::jogo_atualizar(app, estado);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "já está atualizando");
  EXPECT_TRUE(estado.atualizando());
  EXPECT_TRUE(app.eventos().empty());
}

TEST(JogoAtualizar, FalhasAntesDaRedeLimpamABandeira) {
  teste::PastaTemporaria t;
  escrever(t / "arquivo", "não é pasta");
  const struct {
    const char* pasta;  // TORVANEL_PASTA_JOGO, or nullptr for the resolver (which fails)
    std::string esperado;
  } casos[] = {
      {nullptr, "unknown path"},
      {"arquivo", "Not a directory (os error 20)"},       // the game folder is a file
      {"arquivo/jogo", "Not a directory (os error 20)"},  // a parent is a file
  };
  for (const auto& c : casos) {
    if (c.pasta) {
      ::setenv("TORVANEL_PASTA_JOGO", (t / c.pasta).c_str(), 1);
    } else {
      ::unsetenv("TORVANEL_PASTA_JOGO");
    }
    teste::AppGravador app;
    app.responder_dados(std::nullopt, "unknown path");
    jogo::Estado estado("t");
    auto r = jogo::jogo_atualizar(app, estado);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.esperado);
    EXPECT_FALSE(estado.atualizando());
    EXPECT_TRUE(app.eventos().empty());
  }
}

TEST(JogoAtualizar, CriaAsPastasQueFaltam) {
  teste::PastaTemporaria t;
  // Nothing listens on port 9 of the loopback: the run gets as far as the first request.
  ::setenv("TORVANEL_JOGO_BASE", "http://127.0.0.1:9/", 1);
  ::setenv("TORVANEL_PASTA_JOGO", (t / "a" / "b" / "jogo").c_str(), 1);
  teste::AppGravador app;
  jogo::Estado estado("t");
  auto r = jogo::jogo_atualizar(app, estado);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(fs::is_directory(t / "a" / "b" / "jogo" / "arquivos"));
  EXPECT_FALSE(estado.atualizando());
}

// Another launcher holds the folder: the run ends with the lock text before its first look at the
// folder, so that not even the end of a half-done commit or the store's clean-up happens.
TEST(JogoAtualizar, PastaDeOutroLauncherFicaComoEsta) {
  const auto chave = assinar::chave_de_teste(TORVANEL_FONTE);
  const std::string lista1 = assinar::escrever_lista(1, "teste", {{"index.html", kA, 1}});
  const std::string lista2 = assinar::escrever_lista(2, "teste", {{"index.html", kB, 1}});
  teste::PastaTemporaria t;
  // A commit stopped between its renames, and a leftover in the store.
  escrever(t / "instalado.json", lista1);
  escrever(t / "instalado.sig", assinar::assinar(chave, lista2));
  escrever(t / "instalado.json.novo", lista2);
  fs::create_directories(t / "arquivos");
  escrever(t / "arquivos" / (kA + ".baixando"), "x");
  auto outro = jogo::travar_pasta(t.caminho());
  ASSERT_TRUE(outro.ok()) << outro.error();
  const auto raiz = nomes(t.caminho());

  ::setenv("TORVANEL_PASTA_JOGO", t.caminho().c_str(), 1);
  ::setenv("TORVANEL_JOGO_BASE", "http://127.0.0.1:9/", 1);
  teste::AppGravador app;
  jogo::Estado estado("t");
  auto r = jogo::jogo_atualizar(app, estado);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), jogo::erro_outro_launcher);
  EXPECT_FALSE(estado.atualizando());
  EXPECT_TRUE(app.eventos().empty());
  EXPECT_EQ(nomes(t.caminho()), raiz);
  EXPECT_EQ(ler(t / "instalado.json"), lista1);
  EXPECT_EQ(nomes(t / "arquivos"), std::set<std::string>{kA + ".baixando"});
}

TEST(LimparArquivos, FicaSoOQueAListaNomeiaEAsSubpastas) {
  teste::PastaTemporaria t;
  const fs::path loja = t / "arquivos";
  fs::create_directories(loja / "sub" / "dentro");
  fs::create_directory(loja / "vazia");
  fs::create_directory(t / "alvo");
  fs::create_directory_symlink(t / "alvo", loja / "elo");  // a link is removed, its target stays
  for (const auto& n : {kA, kB, kA + ".baixando", std::string(64, 'c'), std::string(64, 'A'), std::string("x.txt"),
                        std::string("\xff\xfe")}) {
    escrever(loja / n, "x");
  }
  escrever(loja / "sub" / "f", "fica");
  jogo::Manifesto m;
  m.arquivos = {entrada("index.html", kA), entrada("b", kB), entrada("c", kA)};
  jogo::limpar_arquivos(loja, m);
  EXPECT_EQ(nomes(loja), (std::set<std::string>{kA, kB, "sub", "vazia"}));
  EXPECT_EQ(ler(loja / "sub" / "f"), "fica");
  EXPECT_TRUE(fs::is_directory(t / "alvo"));

  // A store that cannot be listed is no failure.
  jogo::limpar_arquivos(t / "não-existe", m);
}

TEST(HashesEmUso, ConjuntoDeVistasSemCopias) {
  std::vector<jogo::Arquivo> v = {entrada("a", kA), entrada("b", kB), entrada("c", kA)};
  auto s = jogo::hashes_em_uso(v);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s.find(kB)->data(), v[1].sha256.data());
  EXPECT_FALSE(s.contains(std::string(64, 'A')));
  EXPECT_TRUE(jogo::hashes_em_uso({}).empty());
}
