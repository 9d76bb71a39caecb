// The launcher's hot path: verificar_lista of a whole signed list (the scheme handler re-verifies
// the installed list for every file it serves) beside its floor, and sha256_hex of a file held in
// memory.
#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <sodium.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assinatura.hpp"
#include "jogo/base64.hpp"
#include "jogo/digestos.hpp"
#include "jogo/lista.hpp"
#include "shell/core/base64.hpp"
#include "shell/core/sodium.hpp"

namespace {

struct ListaAssinada {
  std::string bytes, assinatura, chave;
};

// A list of `n` entries as the signer writes it (about 145 bytes per entry), with index.html.
ListaAssinada lista_de(int n) {
  const assinar::Chave chave = assinar::chave_de_teste(TORVANEL_FONTE);
  std::vector<jogo::Arquivo> arquivos;
  arquivos.push_back({"index.html", jogo::sha256_hex("index"), 4096});
  for (int i = 1; i < n; ++i) {
    const std::string nome = std::to_string(i);
    arquivos.push_back({"assets/sprites/sprite-" + std::string(6 - nome.size(), '0') + nome + ".png",
                        jogo::sha256_hex(nome), 1000u + static_cast<unsigned>(i) * 7u % 20000u});
  }
  ListaAssinada l;
  l.bytes = assinar::escrever_lista(12, "torvanel-assinar", arquivos);
  l.assinatura = assinar::assinar(chave, l.bytes) + "\n";
  l.chave = assinar::chave_publica(chave);
  return l;
}

void verificar(benchmark::State& estado) {
  const ListaAssinada l = lista_de(static_cast<int>(estado.range(0)));
  if (!jogo::verificar_lista(l.bytes, l.assinatura, l.chave)) {
    estado.SkipWithError("a lista do benchmark não verifica");
    return;
  }
  for (auto _ : estado) {
    auto r = jogo::verificar_lista(l.bytes, l.assinatura, l.chave);
    benchmark::DoNotOptimize(r);
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * l.bytes.size()));
  estado.counters["bytes_lista"] = static_cast<double>(l.bytes.size());
}

// The floor of verificar_lista: what the machine needs for the same bytes and the same result, the
// Ed25519 check of the signature over them (libsodium, as the reader) and a simdjson DOM parse of
// the whole document (a parser kept between calls, as the reader keeps its own) whose entries are
// copied out, without any of the list's rules.
void piso_verificar(benchmark::State& estado) {
  const ListaAssinada l = lista_de(static_cast<int>(estado.range(0)));
  std::uint8_t chave[crypto_sign_PUBLICKEYBYTES];
  std::uint8_t assinatura[crypto_sign_BYTES];
  shell::sodium_ready();
  if (!shell::base64_decode_into(jogo::aparar_espacos(l.chave), chave) ||
      !shell::base64_decode_into(jogo::aparar_espacos(l.assinatura), assinatura)) {
    estado.SkipWithError("a chave ou a assinatura do benchmark não decodifica");
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(l.bytes.data());
  simdjson::dom::parser parser;
  for (auto _ : estado) {
    if (crypto_sign_verify_detached(assinatura, bytes, l.bytes.size(), chave) != 0) {
      estado.SkipWithError("a assinatura do benchmark não confere");
      break;
    }
    simdjson::dom::array lidos;
    if (parser.parse(l.bytes.data(), l.bytes.size())["arquivos"].get(lidos) != simdjson::SUCCESS) {
      estado.SkipWithError("a lista do benchmark não é JSON");
      break;
    }
    std::vector<jogo::Arquivo> arquivos;
    for (simdjson::dom::object a : lidos) {
      arquivos.push_back({std::string(std::string_view(a["caminho"])), std::string(std::string_view(a["sha256"])),
                          std::uint64_t(a["tamanho"])});
    }
    benchmark::DoNotOptimize(arquivos.data());
  }
}

void sha256(benchmark::State& estado) {
  const std::string dados(64u << 20, '\x5a');
  for (auto _ : estado) {
    auto h = jogo::sha256_hex(dados);
    benchmark::DoNotOptimize(h);
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * dados.size()));
}

}  // namespace

BENCHMARK(verificar)
    ->Name("verificar_lista")
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(piso_verificar)
    ->Name("piso_verificar_lista")
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(sha256)->Name("sha256_hex_64MiB")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
