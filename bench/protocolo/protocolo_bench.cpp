// A scheme request for a listed file with a 2,000-entry installed list, and its floor: what the
// machine needs for the same work, verificar_lista of the list held in memory and the stored file
// read into a buffer already in memory and hashed. Once for a 16 KiB file and once for a 64 MiB one
// (the largest a list admits).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "apoio/app_gravador.hpp"
#include "apoio/jogo_instalado.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "jogo/arquivo.hpp"
#include "jogo/digestos.hpp"
#include "jogo/estado.hpp"
#include "jogo/lista.hpp"
#include "jogo/protocolo.hpp"
#include "shell/core/platform.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kEntradas = 2000;
const char* kAlvo = "dados/alvo.bin";
const char* kGrande = "dados/grande.bin";

struct Cenario {
  teste::PastaTemporaria fonte{"bench-fonte"};
  teste::PastaTemporaria pasta{"bench-pasta"};
  teste::AppGravador app;
  std::string armazenado;
  std::string armazenado_grande;

  Cenario() {
    std::map<std::string, std::string> arquivos{{"index.html", "<p>jogo</p>"}};
    for (int i = 0; arquivos.size() < kEntradas - 2; ++i) {
      arquivos["sprites/s" + std::to_string(i) + ".png"] = "png " + std::to_string(i);
    }
    std::string alvo(16 * 1024, '\0');
    for (std::size_t i = 0; i < alvo.size(); ++i) alvo[i] = static_cast<char>(i * 131 + 7);
    arquivos[kAlvo] = alvo;
    std::string grande(jogo::tamanho_maximo_arquivo, '\0');
    for (std::size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<char>(i * 131 + 7);
    arquivos[kGrande] = grande;
    teste::escrever_arquivos(fonte.caminho(), arquivos);
    teste::instalar_jogo(fonte.caminho(), pasta / "jogo", 1);
    ::setenv("TORVANEL_PASTA_JOGO", (pasta / "jogo").c_str(), 1);
    app.estados().manage(std::make_shared<jogo::Estado>(std::string(48, 'a')));
    armazenado = (pasta / "jogo" / "arquivos" / jogo::sha256_hex(alvo)).string();
    armazenado_grande = (pasta / "jogo" / "arquivos" / jogo::sha256_hex(grande)).string();
  }
};

Cenario& cenario() {
  static Cenario c;  // its folders go at exit
  return c;
}

void pedido(benchmark::State& st, const char* caminho) {
  auto& c = cenario();
  const std::string url = std::string("jogo://localhost/") + caminho;
  for (auto _ : st) {
    auto r = jogo::responder_jogo(c.app, url);
    if (r.status != 200) st.SkipWithError("resposta diferente de 200");
    benchmark::DoNotOptimize(r.body.data());
  }
}

void piso(benchmark::State& st, const std::string Cenario::*armazenado) {
  auto& c = cenario();
  const auto pasta = c.pasta / "jogo";
  // The list and its signature in memory: only verificar_lista of them is in the floor.
  auto lista = shell::platform::read_file(pasta / "instalado.json", jogo::tamanho_maximo_documento);
  auto sig = shell::platform::read_file(pasta / "instalado.sig", jogo::tamanho_maximo_assinatura);
  // The file goes into a buffer that already held it before the timing: no page faults, and in a
  // virtual machine that shadows page tables, no first write of the kernel's copy either (which
  // costs about as much as a fault even after the program itself wrote the page).
  std::string memoria(jogo::tamanho_maximo_arquivo + 1, '\x5a');
  const auto ler = [&]() -> std::optional<std::string_view> {
    auto f = shell::platform::InputFile::open(c.*armazenado, jogo::tamanho_maximo_arquivo);
    if (!f) return std::nullopt;
    std::size_t lidos = 0;
    for (;;) {
      auto n = f->read(memoria.data() + lidos, memoria.size() - lidos);
      if (!n) return std::nullopt;
      if (*n == 0) return std::string_view(memoria.data(), lidos);
      lidos += *n;
    }
  };
  if (!ler()) {
    st.SkipWithError("arquivo não abre");
    return;
  }
  for (auto _ : st) {
    auto m = jogo::verificar_lista(*lista, *sig);
    if (!m) st.SkipWithError("lista não verifica");
    auto dados = ler();
    if (!dados) {
      st.SkipWithError("arquivo não abre");
      break;
    }
    benchmark::DoNotOptimize(jogo::sha256_hex(*dados));
  }
}

void BM_pedido_arquivo(benchmark::State& st) { pedido(st, kAlvo); }
void BM_piso(benchmark::State& st) { piso(st, &Cenario::armazenado); }
void BM_pedido_grande(benchmark::State& st) { pedido(st, kGrande); }
void BM_piso_grande(benchmark::State& st) { piso(st, &Cenario::armazenado_grande); }

}  // namespace

BENCHMARK(BM_pedido_arquivo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_piso)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pedido_grande)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_piso_grande)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
