// Two launcher processes updating one game folder: real torvanel-atualizar processes whose runs
// overlap. The first run is held in the middle of its work by its own progress output: its pipe
// holds one page, far less than the run's events (one or more per entry, 300 entries), so once the
// test stops reading, the run waits in a write before its commit, with the folder in its hands.
// The second run then starts and must stop at once with the lock text, having changed nothing.
#include <sys/wait.h>

#include <algorithm>
#include <optional>

#include "cenario.hpp"

namespace teste {
namespace {

// `n` small files and an index.html; `semente` changes every file's contents.
Jogo jogo_de_muitos(unsigned semente, std::size_t n = 300) {
  Jogo j;
  for (std::size_t i = 0; i < n; ++i) {
    j["dados/" + std::to_string(i) + ".bin"] = bytes_variados(200 + i, semente * 1000 + static_cast<unsigned>(i));
  }
  j["index.html"] = "<html>versão " + std::to_string(semente) + "</html>";
  return j;
}

// How a run of the console updater ended.
struct Fim {
  int status = -1;                      // exit status; -1: ended by a signal
  std::optional<std::uint32_t> versao;  // "versao <n>" on success
  std::string erro;                     // standard error
};

// One torvanel-atualizar process on the scenario's game folder against the download base `base`.
class Corrida {
 public:
  Corrida(const Cenario& c, const std::string& base, const std::string& nome) : erros_(c.t_ / (nome + ".erros")) {
    const std::string ferramenta = std::string(TORVANEL_BINARIOS) + "/tools/atualizar/torvanel-atualizar";
    p_.iniciar({"env", "TORVANEL_JOGO_BASE=" + base, ferramenta}, {.erros = erros_.string(), .tubo = 4096});
  }

  // Waits for the run's first progress event: the run has taken the folder by then.
  jogo::Progresso primeiro_evento() { return ler_progresso(p_.linha()); }

  // Reads the rest of the output (so that a held run goes on) and waits for the end.
  Fim fim() {
    const std::string saida = p_.resto();
    const int st = p_.esperar();
    Fim f;
    f.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    f.erro = ler(erros_);
    if (auto p = saida.rfind("versao "); p != std::string::npos) {
      f.versao = static_cast<std::uint32_t>(std::stoul(saida.substr(p + 7)));
    }
    return f;
  }

  pid_t pid() const { return p_.pid(); }

 private:
  fs::path erros_;
  Processo p_;
};

class DuasCorridas : public Cenario {
 public:
  // A second server on a copy of the server tree as it is now (its list and files).
  std::unique_ptr<NginxTeste> congelar_servidor(const std::string& nome) {
    const fs::path copia = t_ / nome;
    fs::copy(servidor_, copia, fs::copy_options::recursive);
    OpcoesNginx o;
    o.raiz = copia.string();
    return std::make_unique<NginxTeste>(o);
  }

  // The run that found the folder taken: the lock text and nothing else, status 1.
  static void espera_recusada(const Fim& f) {
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.erro, std::string(jogo::erro_outro_launcher) + "\n");
    EXPECT_FALSE(f.versao.has_value());
  }

  // After both runs: the installed pair verifies, names only stored files with their digests,
  // and its version is the highest that a run reported.
  void espera_consistente(std::initializer_list<Fim> fins) {
    std::optional<std::uint32_t> maior;
    for (const auto& f : fins) {
      if (f.versao) maior = std::max(maior.value_or(0), *f.versao);
    }
    ASSERT_TRUE(maior.has_value()) << "nenhuma corrida terminou bem";
    auto inst = jogo::ler_instalado(pasta_);
    ASSERT_TRUE(inst.has_value());
    EXPECT_EQ(inst->versao, *maior);
    std::vector<std::string> faltando;
    for (const auto& a : inst->arquivos) {
      if (jogo::sha256_hex(ler(na_loja(a))) != a.sha256) faltando.push_back(a.caminho);
    }
    EXPECT_TRUE(faltando.empty()) << faltando.size() << " arquivos faltando ou estragados, o primeiro "
                                  << faltando.front();
  }

  // The folder as a second run must leave it: the installed pair and the store's names.
  struct Foto {
    std::string json, sig;
    std::set<std::string> raiz, loja;
  };
  Foto foto() const {
    return {ler(pasta_ / "instalado.json"), ler(pasta_ / "instalado.sig"), nomes(pasta_), nomes(loja_)};
  }
};

// A fresh install and a second run of the same list from the same server while the first
// downloads: without the lock the second's clean-up took the first's temporary file away.
TEST_F(DuasCorridas, MesmaVersaoDuranteODownload) {
  publicar(1, jogo_de_muitos(1));
  fs::create_directories(loja_);
  escrever(loja_ / "resto", "de uma corrida antiga");  // only a clean-up removes it

  Corrida primeira(*this, nginx_->base(), "primeira");
  EXPECT_EQ(primeira.primeiro_evento().arquivo, 1u);
  Corrida segunda(*this, nginx_->base(), "segunda");
  const Fim f2 = segunda.fim();
  espera_recusada(f2);
  // The second neither committed nor cleaned up.
  EXPECT_FALSE(fs::exists(pasta_ / "instalado.json"));
  EXPECT_FALSE(fs::exists(pasta_ / "instalado.json.novo"));
  EXPECT_TRUE(fs::exists(loja_ / "resto"));

  const Fim f1 = primeira.fim();
  EXPECT_EQ(f1.status, 0) << f1.erro;
  EXPECT_EQ(f1.versao, 1u);
  espera_consistente({f1, f2});
  espera_instalado_igual_ao_servidor();
}

// Version 5 installed. One run against a server of version 5 (re-hashing every stored file) and
// one against a server of version 6, in both orders. Without the lock the later commit won,
// whichever version it was, and each clean-up removed the other's files.
TEST_F(DuasCorridas, DuasVersoesNasDuasOrdens) {
  publicar(5, jogo_de_muitos(5));
  ASSERT_TRUE(atualizar().ok());
  auto servidor5 = congelar_servidor("servidor5");
  publicar(6, jogo_de_muitos(6));
  auto servidor6 = congelar_servidor("servidor6");

  for (const bool velha_primeiro : {true, false}) {
    // Each order starts with version 5 installed and only its files stored: the second order
    // from where the first left the folder.
    SCOPED_TRACE(velha_primeiro ? "versão 5 primeiro" : "versão 6 primeiro");
    const Foto antes = foto();
    Corrida primeira(*this, (velha_primeiro ? servidor5 : servidor6)->base(), "primeira");
    primeira.primeiro_evento();
    Corrida segunda(*this, (velha_primeiro ? servidor6 : servidor5)->base(), "segunda");
    const Fim f2 = segunda.fim();
    espera_recusada(f2);
    // The installed pair is untouched (the first has not committed yet), and so is the store when
    // the first only re-hashes it.
    const Foto agora = foto();
    EXPECT_TRUE(agora.json == antes.json && agora.sig == antes.sig) << "o par instalado mudou";
    EXPECT_EQ(agora.raiz, antes.raiz);
    EXPECT_TRUE(!velha_primeiro || agora.loja == antes.loja) << "a loja mudou";

    const Fim f1 = primeira.fim();
    EXPECT_EQ(f1.status, 0) << f1.erro;
    EXPECT_EQ(f1.versao, velha_primeiro ? 5u : 6u);
    espera_consistente({f1, f2});
  }
}

// The run holding the folder killed with SIGKILL: the lock goes with its process, and the next
// run, in another process, takes the folder at once.
TEST_F(DuasCorridas, DonoMortoNaoDeixaAPastaPresa) {
  publicar(1, jogo_de_muitos(1));
  {
    Corrida morta(*this, nginx_->base(), "morta");
    morta.primeiro_evento();
    ASSERT_EQ(::kill(morta.pid(), SIGKILL), 0);
    const Fim f = morta.fim();
    EXPECT_EQ(f.status, -1);
  }
  EXPECT_TRUE(fs::exists(pasta_ / "atualizacao.trava"));
  Corrida seguinte(*this, nginx_->base(), "seguinte");
  const Fim f = seguinte.fim();
  EXPECT_EQ(f.status, 0) << f.erro;
  EXPECT_EQ(f.versao, 1u);
  espera_instalado_igual_ao_servidor();
}

}  // namespace
}  // namespace teste
