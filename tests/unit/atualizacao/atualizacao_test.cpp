// The parts of the update that need no download server: the busy flag and the early failures,
// the commit and the end of one left half-done, the clean-up and its keep set. Real files in a
// temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "apoio/app_gravador.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "assinatura.hpp"
#include "jogo/arquivo.hpp"
#include "jogo/atualizacao.hpp"
#include "jogo/pasta.hpp"

namespace fs = std::filesystem;

namespace {

void escrever(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string ler(const fs::path& p) {
  auto r = jogo::ler_arquivo(p, jogo::tamanho_maximo_documento);
  return r ? std::string(r->view()) : "<" + r.error() + ">";
}

std::set<std::string> nomes(const fs::path& pasta) {
  std::set<std::string> s;
  for (const auto& e : fs::directory_iterator(pasta)) s.insert(e.path().filename().string());
  return s;
}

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

TEST(GravarInstalado, GravaAListaExataEAAssinaturaAparada) {
  teste::PastaTemporaria t;
  escrever(t / "instalado.json", "velha");
  escrever(t / "instalado.sig", "velha");
  const std::string lista = "\xef\xbb\xbf{ \"lista\": 1 }\r\n";  // a BOM and line end stay
  ASSERT_TRUE(jogo::gravar_instalado(t.caminho(), lista, "\xc2\xa0\t ASSINATURA==\r\n\xe3\x80\x80").ok());
  EXPECT_EQ(ler(t / "instalado.json"), lista);
  EXPECT_EQ(ler(t / "instalado.sig"), "ASSINATURA==");
  EXPECT_EQ(nomes(t.caminho()), (std::set<std::string>{"instalado.json", "instalado.sig"}));
}

TEST(GravarInstalado, CadaFalhaDeixaOQueDeveDeixar) {
  // Each step fails by putting a non-empty folder where it writes or renames.
  const struct {
    const char* pasta_no_caminho;
    std::string erro;
    std::string json, sig;  // what instalado.json / instalado.sig hold afterwards
    std::set<std::string> nomes;
  } casos[] = {
      {"instalado.json.novo",
       "Is a directory (os error 21)",
       "velha",
       "velha",
       {"instalado.json", "instalado.sig", "instalado.json.novo"}},
      {"instalado.sig.novo",
       "Is a directory (os error 21)",
       "velha",
       "velha",
       {"instalado.json", "instalado.sig", "instalado.json.novo", "instalado.sig.novo"}},
      // The second rename fails: the new signature lies beside the old list.
      {"instalado.json",
       "Is a directory (os error 21)",
       "<Is a directory (os error 21)>",
       "SIG",
       {"instalado.json", "instalado.sig", "instalado.json.novo"}},
  };
  for (const auto& c : casos) {
    teste::PastaTemporaria t;
    escrever(t / "instalado.json", "velha");
    escrever(t / "instalado.sig", "velha");
    fs::remove(t / c.pasta_no_caminho);
    fs::create_directories(t / c.pasta_no_caminho / "dentro");
    auto r = jogo::gravar_instalado(t.caminho(), "NOVA", "SIG\n");
    ASSERT_FALSE(r.ok()) << c.pasta_no_caminho;
    EXPECT_EQ(r.error(), c.erro);
    EXPECT_EQ(ler(t / "instalado.json"), c.json) << c.pasta_no_caminho;
    EXPECT_EQ(ler(t / "instalado.sig"), c.sig) << c.pasta_no_caminho;
    EXPECT_EQ(nomes(t.caminho()), c.nomes) << c.pasta_no_caminho;
  }
}

TEST(GravarInstalado, PrimeiraRenomeacaoFalhaDeixaOsDoisNovos) {
  teste::PastaTemporaria t;
  escrever(t / "instalado.json", "velha");
  fs::create_directories(t / "instalado.sig" / "dentro");
  auto r = jogo::gravar_instalado(t.caminho(), "NOVA", "SIG");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Is a directory (os error 21)");
  EXPECT_EQ(ler(t / "instalado.json"), "velha");
  EXPECT_EQ(ler(t / "instalado.json.novo"), "NOVA");
  EXPECT_EQ(ler(t / "instalado.sig.novo"), "SIG");
}

// A run that stopped inside the commit, or a folder that only looks like one: the list waiting
// under its temporary name is put in place exactly when it verifies under the signature in place.
TEST(ConcluirGravacaoInterrompida, SoAListaNovaQueConfereComAAssinaturaEmUso) {
  const auto chave = assinar::chave_de_teste(TORVANEL_FONTE);
  const auto par = [&](std::uint32_t versao) {
    const std::string lista = assinar::escrever_lista(versao, "teste", {{"index.html", kA, 1}});
    return std::pair{lista, assinar::assinar(chave, lista)};
  };
  const auto [lista1, sig1] = par(1);
  const auto [lista2, sig2] = par(2);
  enum Novo { kNada, kLista2, kLista2Cortada, kFifo };
  const struct {
    const char* nome;
    Novo novo;                            // what instalado.json.novo is
    std::string sig;                      // instalado.sig
    std::optional<std::uint32_t> versao;  // installed afterwards
  } casos[] = {
      {"parada entre as renomeações", kLista2, sig2, 2},
      {"parada antes da primeira renomeação", kLista2, sig1, 1},
      {"lista nova cortada", kLista2Cortada, sig2, std::nullopt},
      {"lista nova um FIFO", kFifo, sig2, std::nullopt},
      {"nada pendente", kNada, sig1, 1},
  };
  for (const auto& c : casos) {
    teste::PastaTemporaria t;
    escrever(t / "instalado.json", lista1);
    escrever(t / "instalado.sig", c.sig);
    if (c.novo == kLista2) escrever(t / "instalado.json.novo", lista2);
    if (c.novo == kLista2Cortada) escrever(t / "instalado.json.novo", lista2.substr(0, lista2.size() - 1));
    if (c.novo == kFifo) {
      ASSERT_EQ(::mkfifo((t / "instalado.json.novo").c_str(), 0600), 0);
    }
    const auto antes = nomes(t.caminho());

    jogo::concluir_gravacao_interrompida(t.caminho());
    auto m = jogo::ler_instalado(t.caminho());
    EXPECT_EQ(m ? std::optional(m->versao) : std::nullopt, c.versao) << c.nome;
    if (c.versao == 2u) {
      EXPECT_EQ(ler(t / "instalado.json"), lista2) << c.nome;
      EXPECT_EQ(nomes(t.caminho()), (std::set<std::string>{"instalado.json", "instalado.sig"})) << c.nome;
    } else {
      EXPECT_EQ(ler(t / "instalado.json"), lista1) << c.nome;
      EXPECT_EQ(nomes(t.caminho()), antes) << c.nome;
    }
  }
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
