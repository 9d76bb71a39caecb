// The update's main roads against a real nginx: a fresh install, a run over a complete store,
// repair of a damaged file, the version guard, a failure part-way, the clean-up, the busy flag
// and the progress events.
#include <sys/stat.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>

#include "cenario.hpp"

namespace teste {
namespace {

// The game used by most cases, in list order: a file of many chunks, an empty one, a copy of
// index.html (its one stored file serves both), and index.html itself (found already stored).
Jogo jogo_basico(unsigned semente = 1) {
  return {
      {"dados/grande.bin", bytes_variados((1 << 20) + 3, semente)},
      {"dados/vazio.txt", ""},
      {"img/copia.html", "<html>jogo " + std::to_string(semente) + "</html>"},
      {"index.html", "<html>jogo " + std::to_string(semente) + "</html>"},
  };
}

// Exactly one event per entry, `feito` rising by each `tamanho` to `total`.
std::vector<std::string> um_evento_por_entrada(const jogo::Manifesto& m) {
  std::uint64_t total = 0;
  for (const auto& a : m.arquivos) total += a.tamanho;
  std::vector<std::string> v;
  std::uint64_t feito = 0;
  for (std::size_t i = 0; i < m.arquivos.size(); ++i) {
    feito += m.arquivos[i].tamanho;
    v.push_back(jogo::payload_progresso({feito, total, i + 1, m.arquivos.size()}));
  }
  return v;
}

std::vector<std::string> payloads(const AppGravador& app) {
  std::vector<std::string> v;
  for (const auto& e : app.eventos()) v.push_back(e.payload);
  return v;
}

class Atualizacao : public Cenario {};

TEST_F(Atualizacao, InstalacaoNovaEDepoisTudoGuardado) {
  const auto m = publicar(1, jogo_basico());
  ASSERT_EQ(m.arquivos.size(), 4u);
  ASSERT_EQ(m.arquivos[3].caminho, "index.html");

  auto r = atualizar();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, 1u);
  espera_instalado_igual_ao_servidor();
  EXPECT_EQ(ler(na_loja(m.arquivos[1])), "");
  // grande.bin streamed in several chunks; vazio.txt requested (an empty body passes);
  // copia.html downloaded; index.html, the same contents, found stored.
  espera_eventos(progressos(), m, {0, 1, 2});

  r = atualizar();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(payloads(app_), um_evento_por_entrada(m));
  espera_instalado_igual_ao_servidor();
}

TEST_F(Atualizacao, ArquivoDanificadoEhBaixadoDeNovo) {
  const auto m = publicar(1, jogo_basico());
  ASSERT_TRUE(atualizar().ok());
  std::string estragado = ler(na_loja(m.arquivos[0]));
  estragado[1000] ^= 1;
  escrever(na_loja(m.arquivos[0]), estragado);

  auto r = atualizar();
  ASSERT_TRUE(r.ok()) << r.error();
  espera_instalado_igual_ao_servidor();
  espera_eventos(progressos(), m, {0});
}

// The presence check reads stored files only when they are regular files: a FIFO and a link to
// /dev/zero under a stored name are neither waited on nor read without end, but fetched again
// and replaced.
TEST_F(Atualizacao, ArmazenadoQueNaoEhArquivoComumEhBaixadoDeNovo) {
  const auto m = publicar(1, jogo_basico());
  ASSERT_TRUE(atualizar().ok());
  fs::remove(na_loja(m.arquivos[0]));
  ASSERT_EQ(::mkfifo(na_loja(m.arquivos[0]).c_str(), 0600), 0);
  fs::remove(na_loja(m.arquivos[2]));
  fs::create_symlink("/dev/zero", na_loja(m.arquivos[2]));

  auto r = atualizar();
  ASSERT_TRUE(r.ok()) << r.error();
  espera_instalado_igual_ao_servidor();
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(na_loja(m.arquivos[0]))));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(na_loja(m.arquivos[2]))));
  espera_eventos(progressos(), m, {0, 2});
}

TEST_F(Atualizacao, GuardaDeVersao) {
  publicar(5, jogo_basico(1));
  ASSERT_TRUE(atualizar().ok());
  const std::string lista_instalada = ler(pasta_ / "instalado.json");
  const auto loja_antes = nomes(loja_);

  // An older list is refused after it was fetched and verified; nothing changes.
  publicar(4, jogo_basico(2));
  auto r = atualizar();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "a versão no servidor é mais velha que a instalada; nada foi mudado");
  EXPECT_EQ(ler(pasta_ / "instalado.json"), lista_instalada);
  EXPECT_EQ(nomes(loja_), loja_antes);
  EXPECT_TRUE(app_.eventos().empty());

  // The same version runs the whole update again.
  const auto m = publicar(5, jogo_basico(3));
  r = atualizar();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, 5u);
  espera_instalado_igual_ao_servidor();
  espera_eventos(progressos(), m, {0, 1, 2});
}

TEST_F(Atualizacao, FalhaNaEntradaKMantemAVersaoAnteriorEAsEntradasDeAntes) {
  const auto v1 = publicar(1, {{"index.html", "v1"}});
  ASSERT_TRUE(atualizar().ok());
  const auto v2 =
      publicar(2, {{"a.bin", bytes_variados(200000, 7)}, {"b.bin", "bê"}, {"c.bin", "cê"}, {"index.html", "v2"}});
  const std::string b = ler(no_servidor(v2.arquivos[1]));
  fs::remove(no_servidor(v2.arquivos[1]));

  auto r = atualizar();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "o servidor do jogo respondeu 404 Not Found");
  auto inst = jogo::ler_instalado(pasta_);
  ASSERT_TRUE(inst.has_value());
  EXPECT_EQ(inst->versao, 1u);
  EXPECT_EQ(ler(loja_ / inst->arquivos[0].sha256), "v1");  // still playable
  EXPECT_EQ(nomes(loja_), (std::set<std::string>{v1.arquivos[0].sha256, v2.arquivos[0].sha256}));
  for (const auto& p : progressos()) EXPECT_EQ(p.arquivo, 1u);  // nothing after entry 1

  // The next run finds entry 1 stored and does not fetch it again.
  escrever(no_servidor(v2.arquivos[1]), b);
  r = atualizar();
  ASSERT_TRUE(r.ok()) << r.error();
  espera_instalado_igual_ao_servidor();
  espera_eventos(progressos(), v2, {1, 2, 3});
}

TEST_F(Atualizacao, LimpezaTiraRestosEGuardaSubpastas) {
  const auto v1 = publicar(1, jogo_basico(1));
  ASSERT_TRUE(atualizar().ok());
  fs::create_directories(loja_ / "sub" / "dentro");
  escrever(loja_ / "sub" / "f", "fica");
  fs::create_directory(loja_ / "vazia");
  escrever(loja_ / (std::string(64, 'c') + ".baixando"), "resto");
  escrever(loja_ / std::string(64, 'd'), "de outra versão");
  escrever(loja_ / "leia-me.txt", "outro");

  const auto v2 = publicar(2, jogo_basico(2));
  ASSERT_TRUE(atualizar().ok());
  espera_instalado_igual_ao_servidor({"sub", "vazia"});
  EXPECT_EQ(ler(loja_ / "sub" / "f"), "fica");
  EXPECT_FALSE(fs::exists(na_loja(v1.arquivos[0])));
}

TEST_F(Atualizacao, EntradasRepetidasETamanhoZero) {
  // Two entries with one hash and entries of size 0 only: every event counts both sizes.
  const std::string x = "xis";
  const std::string hx = jogo::sha256_hex(x);
  const std::string hv = jogo::sha256_hex("");
  publicar_lista(3, {{"index.html", hx, 3}, {"outra.html", hx, 3}, {"v1", hv, 0}, {"v2", hv, 0}}, {{hx, x}, {hv, ""}});
  auto r = atualizar();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(payloads(app_).back(), R"({"feito":6,"total":6,"arquivo":4,"arquivos":4})");
  espera_eventos(progressos(), lista_publicada(), {0, 2});
  espera_instalado_igual_ao_servidor();

  publicar_lista(4, {{"index.html", hv, 0}}, {});
  r = atualizar();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(payloads(app_), (std::vector<std::string>{R"({"feito":0,"total":0,"arquivo":1,"arquivos":1})"}));
  espera_instalado_igual_ao_servidor();
}

// A stored file counts by its digest alone, whatever the entry's `tamanho` says: one larger than
// the entry that hashes right is kept (the server holds no copy here, so a request would fail);
// one larger that hashes wrong is absent and fetched again.
TEST_F(Atualizacao, GuardadoMaiorQueOTamanhoValePeloHash) {
  const std::string certo = bytes_variados(3 << 20, 5);
  const std::string hc = jogo::sha256_hex(certo);
  const std::string y = "ípsilon";
  const std::string hy = jogo::sha256_hex(y);
  publicar_lista(2, {{"index.html", hc, 3}, {"y.txt", hy, y.size()}}, {{hy, y}});
  fs::create_directories(loja_);
  escrever(loja_ / hc, certo);
  escrever(loja_ / hy, y + "a mais");

  auto r = atualizar();
  ASSERT_TRUE(r.ok()) << r.error();
  espera_instalado_igual_ao_servidor();
  EXPECT_EQ(ler(loja_ / hy), y);
  espera_eventos(progressos(), lista_publicada(), {1});
}

TEST_F(Atualizacao, EmissaoQueFalhaNaoMudaACorrida) {
  const auto m = publicar(1, jogo_basico());
  app_.falhar_emissao(true);
  auto r = atualizar();
  ASSERT_TRUE(r.ok()) << r.error();
  espera_instalado_igual_ao_servidor();
  espera_eventos(progressos(), m, {0, 1, 2});
}

TEST_F(Atualizacao, SegundaChamadaDuranteUmaCorridaEhRecusada) {
  const auto m = publicar(1, jogo_basico());
  // The first run stops at its first event until the second invocation has been answered.
  std::promise<void> segunda_respondida;
  auto espera = segunda_respondida.get_future().share();
  std::promise<void> na_primeira;
  std::once_flag uma;
  app_.ao_emitir([&](const Evento&) {
    std::call_once(uma, [&] {
      na_primeira.set_value();
      espera.wait();
    });
  });
  auto primeira = std::async(std::launch::async, [&] { return jogo::jogo_atualizar(app_, estado_); });
  na_primeira.get_future().wait();
  EXPECT_TRUE(estado_.atualizando());

  AppGravador outra;
  auto r2 = jogo::jogo_atualizar(outra, estado_);
  ASSERT_FALSE(r2.ok());
  EXPECT_EQ(r2.error(), "já está atualizando");
  EXPECT_TRUE(outra.eventos().empty());
  EXPECT_TRUE(estado_.atualizando());
  segunda_respondida.set_value();

  auto r1 = primeira.get();
  ASSERT_TRUE(r1.ok()) << r1.error();
  EXPECT_FALSE(estado_.atualizando());
  espera_instalado_igual_ao_servidor();
  espera_eventos(progressos(), m, {0, 1, 2});

  // And a new run proceeds.
  app_.ao_emitir(nullptr);
  EXPECT_TRUE(atualizar().ok());
}

}  // namespace
}  // namespace teste
