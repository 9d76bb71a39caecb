// Every way a run can fail, each made real against nginx and the disk, with its exact text and
// what it leaves behind.
#include <functional>

#include "cenario.hpp"

namespace teste {
namespace {

// Fixture for failures: each case starts with version 1 installed (one index.html holding "v1")
// and version 2 on the server, so a failed run must leave version 1 as the installed version.
class Falhas : public Cenario {
 public:
  // Version 1 installed, version 2 published: a.bin (many chunks), b.txt, index.html.
  void SetUp() override {
    // The base set-up must run first: it creates the server folder, starts nginx and sets the
    // environment variables that atualizar reads.
    Cenario::SetUp();
    v1_ = publicar(1, {{"index.html", "v1"}});
    auto r = atualizar();
    ASSERT_TRUE(r.ok()) << r.error();
    // Keeps the exact bytes of version 1's list before version 2 overwrites manifest.json, so a
    // failed commit can be checked against it.
    lista_v1_ = ler(servidor_ / "manifest.json");
    // The cases take v2_.arquivos[0] as a.bin and [1] as b.txt, as their expected texts show;
    // a.bin is 1,300,000 bytes.
    v2_ = publicar(2, {{"a.bin", bytes_variados(1300 * 1000, 9)}, {"b.txt", "bê"}, {"index.html", "v2"}});
  }

  void espera_v1_instalada() {
    auto inst = jogo::ler_instalado(pasta_);
    ASSERT_TRUE(inst.has_value());
    EXPECT_EQ(inst->versao, 1u);
    // Version 1's one stored file is looked up by its hash name and must still hold "v1".
    EXPECT_EQ(ler(loja_ / v1_.arquivos[0].sha256), "v1");
  }

  // The name a download writes to before it becomes the stored file: the hash plus ".baixando",
  // inside the store.
  fs::path temporario(const jogo::Arquivo& a) const { return loja_ / (a.sha256 + ".baixando"); }

  jogo::Manifesto v1_, v2_;
  std::string lista_v1_;
};

// One failure case: estragar damages the restored state, texto gives the exact error expected, and
// conferir is null when there is nothing more to check.
struct Caso {
  const char* nome;
  std::function<void(Falhas&)> estragar;
  std::function<std::string(Falhas&)> texto;
  std::function<void(Falhas&)> conferir;  // what must be left, besides version 1 still installed
};

TEST_F(Falhas, AntesDaVirada) {
  // Picks a.bin, the large first entry of version 2.
  const auto a = [](Falhas& f) { return f.v2_.arquivos[0]; };
  const Caso casos[] = {
      {"lista em falta", [](Falhas& f) { fs::remove(f.servidor_ / "manifest.json"); },
       [](Falhas&) { return "o servidor do jogo respondeu 404 Not Found"; }, nullptr},
      {"assinatura em falta", [](Falhas& f) { fs::remove(f.servidor_ / "manifest.sig"); },
       [](Falhas&) { return "o servidor do jogo respondeu 404 Not Found"; }, nullptr},
      {"lista adulterada",
       [](Falhas& f) { escrever(f.servidor_ / "manifest.json", ler(f.servidor_ / "manifest.json") + " "); },
       [](Falhas&) { return "a assinatura da lista de arquivos não confere"; }, nullptr},
      {"servidor fora do ar", [](Falhas& f) { f.nginx_.reset(); },
       [](Falhas&) {
         // texto runs after estragar has stopped nginx, but TORVANEL_JOGO_BASE still holds the
         // stopped server's base, so the URL in the text is that one.
         return "sem conexão com o servidor do jogo (error sending request for url (" +
                std::string(std::getenv("TORVANEL_JOGO_BASE")) + "manifest.json))";
       },
       nullptr},
      {"arquivo em falta no servidor", [=](Falhas& f) { fs::remove(f.no_servidor(f.v2_.arquivos[1])); },
       [](Falhas&) { return "o servidor do jogo respondeu 404 Not Found"; },
       [=](Falhas& f) {  // entry 0 placed, no temporary for entry 1
         EXPECT_TRUE(fs::exists(f.na_loja(a(f))));
         // b.txt failed before any temporary was opened for it.
         EXPECT_FALSE(fs::exists(f.temporario(f.v2_.arquivos[1])));
       }},
      {"temporário não pode ser criado", [=](Falhas& f) { fs::create_directories(f.temporario(a(f)) / "x"); },
       [](Falhas&) { return "Is a directory (os error 21)"; }, nullptr},
      {"corpo um byte maior", [=](Falhas& f) { escrever(f.no_servidor(a(f)), ler(f.no_servidor(a(f))) + "!"); },
       [](Falhas&) { return "a.bin veio maior que o esperado: descartado"; },
       [=](Falhas& f) { EXPECT_EQ(nomes(f.loja_), std::set<std::string>{f.v1_.arquivos[0].sha256}); }},
      {"corpo menor",
       [=](Falhas& f) {
         auto s = ler(f.no_servidor(a(f)));
         // One byte short is reported as a hash failure, not a size failure.
         s.pop_back();
         escrever(f.no_servidor(a(f)), s);
       },
       [](Falhas&) { return "a.bin não passou na conferência (hash): descartado. A versão instalada continua."; },
       [=](Falhas& f) { EXPECT_EQ(nomes(f.loja_), std::set<std::string>{f.v1_.arquivos[0].sha256}); }},
      {"mesmo tamanho, outro conteúdo",
       [=](Falhas& f) {
         auto s = ler(f.no_servidor(a(f)));
         // Flipping one bit of the middle byte keeps the length, so only the hash can tell.
         s[s.size() / 2] ^= 0x20;
         escrever(f.no_servidor(a(f)), s);
       },
       [](Falhas&) { return "a.bin não passou na conferência (hash): descartado. A versão instalada continua."; },
       [=](Falhas& f) { EXPECT_EQ(nomes(f.loja_), std::set<std::string>{f.v1_.arquivos[0].sha256}); }},
      {"escrita recusada", [=](Falhas& f) { fs::create_symlink("/dev/full", f.temporario(a(f))); },
       [](Falhas&) { return "No space left on device (os error 28)"; }, nullptr},
      {"renomeação para a loja", [=](Falhas& f) { fs::create_directories(f.na_loja(a(f)) / "x"); },
       [](Falhas&) { return "Is a directory (os error 21)"; },
       [=](Falhas& f) {  // the complete temporary stays
         // The temporary holds the whole body: only the rename into the store failed, and it is
         // left in place.
         EXPECT_EQ(ler(f.temporario(a(f))), ler(f.no_servidor(a(f))));
       }},
      {"instalado.json.novo não grava",
       [](Falhas& f) { fs::create_directories(f.pasta_ / "instalado.json.novo" / "x"); },
       [](Falhas&) { return "Is a directory (os error 21)"; },
       [](Falhas& f) {  // every file of version 2 placed; the list untouched
         // Every version 2 file reached the store before the list write failed.
         for (const auto& e : f.v2_.arquivos) EXPECT_TRUE(fs::exists(f.na_loja(e))) << e.caminho;
         EXPECT_FALSE(fs::exists(f.pasta_ / "instalado.sig.novo"));
       }},
  };
  // Each case on a fresh copy of the set-up state.
  const fs::path copia = t_ / "copia";
  fs::create_directory(copia);
  // The state after set-up is copied once; each case restores both trees from it so one case's
  // damage does not reach the next.
  for (const auto& d : {servidor_, pasta_}) fs::copy(d, copia / d.filename(), fs::copy_options::recursive);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The "servidor fora do ar" case drops nginx_, so the next case starts a fresh one, which also
    // resets TORVANEL_JOGO_BASE.
    if (!nginx_) iniciar_nginx();
    for (const auto& d : {servidor_, pasta_}) {
      fs::remove_all(d);
      fs::copy(copia / d.filename(), d, fs::copy_options::recursive);
    }
    // estragar runs before texto, so texto can read the state that estragar made.
    c.estragar(*this);
    const std::string esperado = c.texto(*this);
    auto r = atualizar();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), esperado);
    espera_v1_instalada();
    if (c.conferir) c.conferir(*this);
  }
}

TEST_F(Falhas, CorpoCortadoNoMeio) {
  // The test server sends the full Content-Length but only the first 100,000 bytes of each body
  // (the list and its signature are shorter, so they arrive whole), then closes.
  OpcoesServidor o;
  o.raiz = servidor_.string();
  ServidorTeste cortador(o);
  ::setenv("TORVANEL_JOGO_BASE", (cortador.base() + "_/cortar/100000/").c_str(), 1);
  auto r = atualizar();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "error decoding response body");
  espera_v1_instalada();
  // The partial temporary stays, closed, with what arrived.
  EXPECT_EQ(ler(temporario(v2_.arquivos[0])), ler(no_servidor(v2_.arquivos[0])).substr(0, 100000));
  // The last progress event counts exactly the 100,000 bytes that arrived before the cut.
  EXPECT_EQ(progressos().back().feito, 100000u);
}

// Every file below `pasta` with its contents.
std::map<std::string, std::string> arvore(const fs::path& pasta) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::recursive_directory_iterator(pasta)) {
    // Folders are recorded as "<pasta>" so that a folder appearing or vanishing changes the map.
    m[fs::relative(e.path(), pasta).string()] = e.is_regular_file() ? ler(e.path()) : "<pasta>";
  }
  return m;
}

TEST_F(Falhas, ListaOuAssinaturaSemFimParaNoLimiteSemMudarNada) {
  OpcoesServidor o;
  o.raiz = servidor_.string();
  ServidorTeste sem_fim(o);
  // The whole game folder before the runs; each endless case must leave it exactly as it was.
  const auto antes = arvore(pasta_);
  const std::pair<const char*, const char*> casos[] = {
      {"manifest.json", "a lista de arquivos do servidor passa de 32 MiB; nada foi mudado"},
      {"manifest.sig", "a assinatura da lista no servidor passa de 4 KiB; nada foi mudado"},
  };
  for (const auto& [nome, texto] : casos) {
    SCOPED_TRACE(nome);
    ::setenv("TORVANEL_JOGO_BASE", (sem_fim.base() + "_/sem-fim/" + nome + "/").c_str(), 1);
    auto r = atualizar();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), texto);
    EXPECT_EQ(arvore(pasta_), antes);
    espera_v1_instalada();
  }
  // The same server with nothing endless: the run goes through.
  ::setenv("TORVANEL_JOGO_BASE", (sem_fim.base() + "_/sem-fim/-/").c_str(), 1);
  auto r = atualizar();
  // "-" names no file, so both texts arrive whole and the update completes.
  ASSERT_TRUE(r.ok()) << r.error();
  espera_instalado_igual_ao_servidor();
}

TEST_F(Falhas, PrimeiraRenomeacaoDaViradaFalha) {
  fs::remove(pasta_ / "instalado.sig");
  // A non-empty directory where instalado.sig was makes the first commit rename fail.
  fs::create_directories(pasta_ / "instalado.sig" / "x");
  auto r = atualizar();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Is a directory (os error 21)");
  // The old list stays in place, and both new files remain beside it as .novo.
  EXPECT_EQ(ler(pasta_ / "instalado.json"), lista_v1_);
  EXPECT_EQ(ler(pasta_ / "instalado.json.novo"), ler(servidor_ / "manifest.json"));
  EXPECT_TRUE(fs::exists(pasta_ / "instalado.sig.novo"));
}

TEST_F(Falhas, SegundaRenomeacaoFalhaENadaFicaInstaladoAteOutraCorrida) {
  fs::remove(pasta_ / "instalado.json");
  // With the directory at instalado.json, the signature rename goes through and only the list
  // rename fails.
  fs::create_directories(pasta_ / "instalado.json" / "x");
  auto r = atualizar();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Is a directory (os error 21)");
  // The new signature lies beside what held the old list; no version counts as installed.
  EXPECT_EQ(ler(pasta_ / "instalado.sig"), std::string(jogo::aparar_espacos(ler(servidor_ / "manifest.sig"))));
  EXPECT_EQ(ler(pasta_ / "instalado.json.novo"), ler(servidor_ / "manifest.json"));
  // The new signature beside no readable list: ler_instalado finds no installed version.
  EXPECT_FALSE(jogo::ler_instalado(pasta_));

  // Once the blocking directory is gone, a fresh run commits the whole pair again.
  fs::remove_all(pasta_ / "instalado.json");
  r = atualizar();
  ASSERT_TRUE(r.ok()) << r.error();
  espera_instalado_igual_ao_servidor();
}

}  // namespace
}  // namespace teste
