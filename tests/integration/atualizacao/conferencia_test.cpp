// The presence check hashed ahead on several threads changes nothing that a run shows: over an
// installed game with damaged, missing and repeated files, the walk of the entries on one thread
// and on eight gives the same events, the same result and the same store, the downloads the
// list's order calls for (a file that an earlier entry fetched is found stored by the later ones)
// and, when it fails part-way, no thread left behind.
#include <dirent.h>

#include <atomic>

#include "cenario.hpp"
#include "jogo/atualizacao_entradas.hpp"
#include "jogo/conferencia.hpp"

namespace teste {
namespace {

// Threads of this process now.
std::size_t fios_do_processo() {
  std::size_t n = 0;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir("/proc/self/task"), ::closedir);
  while (d && ::readdir(d.get()) != nullptr) ++n;
  return n - 2;  // "." and ".."
}

// Every file of the store with its contents.
std::map<std::string, std::string> conteudo(const fs::path& loja) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::directory_iterator(loja)) m[e.path().filename().string()] = ler(e.path());
  return m;
}

struct Caminhada {
  shell::Result<void> resultado;
  std::vector<std::string> eventos;
  std::size_t fios_durante = 0;  // the process's threads at the first event
  std::size_t fios_depois = 0;   // and once the walk has returned
};

class Conferencia : public Cenario {
 public:
  // The walk of the server list's entries over the store as it is, on `fios` threads.
  Caminhada caminhar(const jogo::Manifesto& m, unsigned fios) {
    auto cliente = jogo::ClienteDownload::criar(nginx_->base());
    EXPECT_TRUE(cliente.ok());
    const std::size_t antes = fios_do_processo();
    std::atomic<std::size_t> durante{0};
    app_.ao_emitir([&](const Evento&) {
      std::size_t zero = 0;
      durante.compare_exchange_strong(zero, fios_do_processo());
    });
    app_.limpar_eventos();
    jogo::CorridaAtualizacao corrida{app_, loja_, nginx_->base(), *cliente};
    Caminhada c;
    c.resultado = jogo::baixar_arquivos(corrida, m.arquivos, fios);
    app_.ao_emitir(nullptr);
    for (const auto& e : app_.eventos()) c.eventos.push_back(e.payload);
    c.fios_durante = durante.load() - antes;
    c.fios_depois = fios_do_processo() - antes;
    return c;
  }

  // Version 1 installed, in list order: a00 to a39, every fifth small (some of those repeated
  // further down) and the others large enough to take a while to hash, then an empty
  // index.html; then the store damaged. Only small files are fetched again, so that each comes in
  // one chunk and the events do not depend on how the network cuts a body.
  jogo::Manifesto instalar_e_estragar() {
    Jogo j;
    for (int k = 0; k < 40; ++k) {
      char nome[16];
      std::snprintf(nome, sizeof nome, "a%02d.bin", k);
      j[nome] = k % 5 == 0 ? "pequeno " + std::to_string(k < 20 ? k : k - 15) : bytes_variados((1 << 20) + k, k);
    }
    j["index.html"] = "";
    const auto m = publicar(1, j);
    EXPECT_TRUE(atualizar().ok());
    // a05 and a20 share one file, as do a10 and a25, a15 and a30.
    const auto na_loja_k = [&](std::size_t k) { return na_loja(m.arquivos[k]); };
    escrever(na_loja_k(0), "estragado");                     // damaged
    fs::remove(na_loja_k(5));                                // missing: a05 fetches it, a20 finds it
    escrever(na_loja_k(10), ler(na_loja_k(10)) + "a mais");  // larger and wrong: a25 finds a10's copy
    escrever(na_loja_k(35), "pequeno 2O");                   // damaged, late in the list
    return m;
  }

  // The store as instalar_e_estragar left it, again before each walk.
  void guardar_loja() {
    fs::remove_all(t_ / "copia");
    fs::copy(loja_, t_ / "copia");
  }
  void repor_loja() {
    fs::remove_all(loja_);
    fs::copy(t_ / "copia", loja_);
  }
};

TEST_F(Conferencia, UmFioOuOitoDaoOsMesmosEventos) {
  const auto m = instalar_e_estragar();
  ASSERT_EQ(m.arquivos.size(), 41u);
  guardar_loja();

  const Caminhada um = caminhar(m, 1);
  ASSERT_TRUE(um.resultado.ok()) << um.resultado.error();
  EXPECT_EQ(um.fios_durante, 0u);  // the walk's own thread hashes
  espera_eventos(progressos(), m, {0, 5, 10, 35});
  const auto loja_depois = conteudo(loja_);

  repor_loja();
  const Caminhada oito = caminhar(m, 8);
  ASSERT_TRUE(oito.resultado.ok()) << oito.resultado.error();
  EXPECT_EQ(oito.eventos, um.eventos);
  EXPECT_EQ(conteudo(loja_), loja_depois);
  EXPECT_EQ(oito.fios_durante, 8u);
  EXPECT_EQ(oito.fios_depois, 0u);
}

TEST_F(Conferencia, FalhaNoMeioParaOsFiosComOPrimeiroErro) {
  const auto m = instalar_e_estragar();
  // Entry 35 is damaged in the store and now missing from the server: the walk ends there.
  fs::remove(no_servidor(m.arquivos[35]));
  guardar_loja();

  const Caminhada um = caminhar(m, 1);
  ASSERT_FALSE(um.resultado.ok());
  EXPECT_EQ(um.resultado.error(), "o servidor do jogo respondeu 404 Not Found");
  ASSERT_FALSE(um.eventos.empty());
  EXPECT_EQ(ler_progresso(um.eventos.back()).arquivo, 35u);  // 1-based: entry 34 is the last one reported
  const auto loja_depois = conteudo(loja_);

  repor_loja();
  const Caminhada oito = caminhar(m, 8);
  ASSERT_FALSE(oito.resultado.ok());
  EXPECT_EQ(oito.resultado.error(), um.resultado.error());
  EXPECT_EQ(oito.eventos, um.eventos);
  EXPECT_EQ(conteudo(loja_), loja_depois);
  EXPECT_EQ(oito.fios_depois, 0u);
}

}  // namespace
}  // namespace teste
