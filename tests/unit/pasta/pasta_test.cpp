#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "apoio/app_gravador.hpp"
#include "apoio/arquivos_pasta.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "assinatura.hpp"
#include "jogo/digestos.hpp"
#include "jogo/pasta.hpp"
#include "servers/processo_teste.hpp"

namespace fs = std::filesystem;

namespace {

// Sets or removes an environment variable for one case.
void definir(const char* nome, const std::optional<std::string>& valor) {
  if (valor) {
    ::setenv(nome, valor->c_str(), 1);
  } else {
    ::unsetenv(nome);
  }
}

using teste::escrever;
using teste::ler;
using teste::nomes;

// What travar_pasta gives in a child process, as its exit status: 0 the lock, 3 the lock text,
// 1 any other error.
int travar_em_outro_processo(const fs::path& pasta) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    auto r = jogo::travar_pasta(pasta);
    ::_exit(r ? 0 : r.error() == jogo::erro_outro_launcher ? 3 : 1);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A signed list of version 7 with one entry, as the download server would publish it.
struct ParAssinado {
  std::string lista, assinatura;
};
ParAssinado par_assinado() {
  const auto chave = assinar::chave_de_teste(TORVANEL_FONTE);
  const std::string conteudo = "<html></html>";
  std::string lista =
      assinar::escrever_lista(7, "teste", {{"index.html", jogo::sha256_hex(conteudo), conteudo.size()}});
  std::string sig = assinar::assinar(chave, lista);
  return {lista, sig};
}

}  // namespace

TEST(PastaJogo, Resolucao) {
  using std::nullopt;
  using opt = std::optional<std::string>;
  const struct {
    opt variavel, xdg, home;
    std::string esperado;  // the folder, or the error text after "erro: "
  } casos[] = {
      {"/srv/jogo", "/d", "/h", "/srv/jogo"},
      {"", "/d", "/h", ""},                                         // the working directory
      {" rel/pasta/ ", "/d", "/h", " rel/pasta/ "},                 // unchanged: not trimmed, not absolute
      {"/não/existe", nullopt, nullopt, "/não/existe"},             // existence is not checked
      {"\xff\xfe", "/d", "/h", "/d/com.halvenmoor.torvanel/jogo"},  // not UTF-8: ignored
      {"\xed\xa0\x80", nullopt, "/h", "/h/.local/share/com.halvenmoor.torvanel/jogo"},  // a surrogate
      {nullopt, "/d", "/h", "/d/com.halvenmoor.torvanel/jogo"},
      {nullopt, nullopt, "/h", "/h/.local/share/com.halvenmoor.torvanel/jogo"},
      {nullopt, "relativo", "/h", "/h/.local/share/com.halvenmoor.torvanel/jogo"},
      {nullopt, nullopt, nullopt, "erro: unknown path"},
      {"\xc0\xaf", nullopt, nullopt, "erro: unknown path"},
  };
  for (const auto& c : casos) {
    definir("TORVANEL_PASTA_JOGO", c.variavel);
    definir("XDG_DATA_HOME", c.xdg);
    definir("HOME", c.home);
    teste::AppGravador app;
    auto r = jogo::pasta_jogo(app);
    const std::string obtido = r ? r->string() : "erro: " + r.error();
    EXPECT_EQ(obtido, c.esperado) << "variável " << c.variavel.value_or("(não definida)");
  }
}

TEST(PastaJogo, ErroDoResolverPassaSemMudanca) {
  ::unsetenv("TORVANEL_PASTA_JOGO");
  teste::AppGravador app;
  app.responder_dados(std::nullopt, "resolver quebrado");
  auto r = jogo::pasta_jogo(app);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "resolver quebrado");
  app.responder_dados("/outra/dados");
  EXPECT_EQ(jogo::pasta_jogo(app)->string(), "/outra/dados/jogo");
}

TEST(LerInstalado, SoUmParLegivelEVerificadoContaComoInstalado) {
  const auto par = par_assinado();
  std::string reindentada = par.lista;
  reindentada.insert(1, " ");
  const struct {
    const char* nome;
    std::optional<std::string> lista, assinatura;  // nullopt: the file is missing
    bool instalado;
  } casos[] = {
      {"par íntegro", par.lista, par.assinatura, true},
      {"assinatura com quebra de linha", par.lista, par.assinatura + "\r\n", true},
      {"assinatura em falta", par.lista, std::nullopt, false},
      {"lista em falta", std::nullopt, par.assinatura, false},
      {"assinatura que não é UTF-8", par.lista, par.assinatura + "\xff", false},
      {"lista reindentada", reindentada, par.assinatura, false},
      {"assinatura de outra lista", par.lista + " ", par.assinatura, false},
      {"nada", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : casos) {
    teste::PastaTemporaria t;
    if (c.lista) escrever(t / "instalado.json", *c.lista);
    if (c.assinatura) escrever(t / "instalado.sig", *c.assinatura);
    auto m = jogo::ler_instalado(t.caminho());
    EXPECT_EQ(m.has_value(), c.instalado) << c.nome;
    if (m) {
      EXPECT_EQ(m->versao, 7u);
    }
    // Reading never changes the disk.
    EXPECT_EQ(fs::exists(t / "instalado.json"), c.lista.has_value()) << c.nome;
  }
}

TEST(LerInstalado, PastasQueNaoServem) {
  const auto par = par_assinado();
  teste::PastaTemporaria t;
  EXPECT_FALSE(jogo::ler_instalado(t / "não-existe"));
  // instalado.json a folder: unreadable.
  fs::create_directories(t / "instalado.json" / "x");
  escrever(t / "instalado.sig", par.assinatura);
  EXPECT_FALSE(jogo::ler_instalado(t.caminho()));
}

// Either file as something that is not a regular file, or beyond what a list or a signature can
// be: no installed list, at once (a FIFO would otherwise hold the caller in open, a link to
// /dev/zero in an endless read).
TEST(LerInstalado, SoArquivosComunsDentroDoLimite) {
  const auto par = par_assinado();
  enum Forma { kFifo, kZero, kPasta, kGrande };
  const struct {
    const char* nome;
    Forma forma;
  } casos[] = {
      {"instalado.json", kFifo}, {"instalado.json", kZero}, {"instalado.json", kGrande}, {"instalado.sig", kFifo},
      {"instalado.sig", kZero},  {"instalado.sig", kPasta}, {"instalado.sig", kGrande},
  };
  for (const auto& c : casos) {
    teste::PastaTemporaria t;
    escrever(t / "instalado.json", par.lista);
    escrever(t / "instalado.sig", par.assinatura);
    ASSERT_TRUE(jogo::ler_instalado(t.caminho()));
    const fs::path alvo = t / c.nome;
    fs::remove(alvo);
    switch (c.forma) {
      case kFifo: ASSERT_EQ(::mkfifo(alvo.c_str(), 0600), 0); break;
      case kZero: fs::create_symlink("/dev/zero", alvo); break;
      case kPasta: fs::create_directory(alvo); break;
      case kGrande:
        // Pairs that would verify if read: a list padded with white space past the cap and
        // signed as such, a signature with more white space around it than the cap leaves.
        if (alvo.filename() == "instalado.json") {
          const std::string longa = par.lista + std::string(jogo::tamanho_maximo_documento, ' ');
          escrever(alvo, longa);
          escrever(t / "instalado.sig", assinar::assinar(assinar::chave_de_teste(TORVANEL_FONTE), longa));
        } else {
          escrever(alvo, par.assinatura + std::string(jogo::tamanho_maximo_assinatura, ' '));
        }
        break;
    }
    EXPECT_FALSE(jogo::ler_instalado(t.caminho())) << c.nome << " forma " << c.forma;
  }
}

TEST(LerInstalado, PastaVaziaEhODiretorioDeTrabalho) {
  const auto par = par_assinado();
  teste::PastaTemporaria t;
  escrever(t / "instalado.json", par.lista);
  escrever(t / "instalado.sig", par.assinatura + "\n");
  const auto antes = fs::current_path();
  fs::current_path(t.caminho());
  ::setenv("TORVANEL_PASTA_JOGO", "", 1);
  teste::AppGravador app;
  auto pasta = jogo::pasta_jogo(app);
  ASSERT_TRUE(pasta.ok());
  auto m = jogo::ler_instalado(*pasta);
  fs::current_path(antes);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->arquivos.at(0).caminho, "index.html");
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
    const std::string lista = assinar::escrever_lista(versao, "teste", {{"index.html", std::string(64, 'a'), 1}});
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

// One holder at a time, whichever handle or process asks; the lock file stays when it is let go.
TEST(TravarPasta, UmDonoPorVez) {
  teste::PastaTemporaria t;
  {
    auto dono = jogo::travar_pasta(t.caminho());
    ASSERT_TRUE(dono.ok()) << dono.error();
    auto outra = jogo::travar_pasta(t.caminho());
    ASSERT_FALSE(outra.ok());
    EXPECT_EQ(outra.error(), jogo::erro_outro_launcher);
    EXPECT_EQ(travar_em_outro_processo(t.caminho()), 3);
  }
  EXPECT_EQ(nomes(t.caminho()), std::set<std::string>{"atualizacao.trava"});
  EXPECT_EQ(travar_em_outro_processo(t.caminho()), 0);
  EXPECT_TRUE(jogo::travar_pasta(t.caminho()).ok());
}

// A program started while the lock is held does not keep it after the holder lets it go.
TEST(TravarPasta, ProgramaIniciadoNaoHerdaATrava) {
  teste::PastaTemporaria t;
  teste::Processo filho;
  {
    auto dono = jogo::travar_pasta(t.caminho());
    ASSERT_TRUE(dono.ok()) << dono.error();
    filho.iniciar({"sleep", "60"});
  }
  EXPECT_TRUE(jogo::travar_pasta(t.caminho()).ok());
}

// A lock file that cannot serve: its own text, at once (a FIFO is not waited on).
TEST(TravarPasta, ArquivoDaTravaQueNaoServe) {
  teste::PastaTemporaria t;
  fs::create_directories(t / "pasta" / "atualizacao.trava");
  fs::create_directories(t / "fifo");
  ASSERT_EQ(::mkfifo((t / "fifo" / "atualizacao.trava").c_str(), 0600), 0);
  const struct {
    const char* pasta;
    std::string erro;
  } casos[] = {
      {"pasta", "Is a directory (os error 21)"},
      {"fifo", "not a regular file"},
      {"não-existe", "No such file or directory (os error 2)"},
  };
  for (const auto& c : casos) {
    auto r = jogo::travar_pasta(t / c.pasta);
    ASSERT_FALSE(r.ok()) << c.pasta;
    EXPECT_EQ(r.error(), c.erro);
  }
}
