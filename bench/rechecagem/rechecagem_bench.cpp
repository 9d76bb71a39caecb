// The re-check of an unchanged game as the update does it: every file of the store folder taken
// as an entry of a list (named by its SHA-256, its size as `tamanho`, in name order) and walked by
// the update's own step, which finds each one stored. Used by bench/rechecagem/run.sh.
//
//   bench_rechecagem <store folder> [threads]   the walk, on `threads` hashing threads (default:
//                                               the update's own choice); status 0 when every
//                                               file was found stored
//   bench_rechecagem --fios <store folder>      prints the update's own choice for the folder
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apoio/app_gravador.hpp"
#include "jogo/atualizacao_entradas.hpp"
#include "jogo/conferencia.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--fios") {
    std::printf("%u\n", jogo::fios_conferencia(argv[2]));
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "uso: bench_rechecagem <loja> [fios] | bench_rechecagem --fios <loja>\n");
    return 2;
  }
  const fs::path loja = argv[1];
  const unsigned fios = argc == 3 ? static_cast<unsigned>(std::atoi(argv[2])) : jogo::fios_conferencia(loja);

  std::vector<jogo::Arquivo> entradas;
  for (const auto& e : fs::directory_iterator(loja)) {
    const std::string nome = e.path().filename().string();
    if (e.is_regular_file() && nome.size() == 64) entradas.push_back({nome, nome, e.file_size()});
  }
  std::sort(entradas.begin(), entradas.end(), [](const auto& a, const auto& b) { return a.sha256 < b.sha256; });

  // Nothing listens on port 9 of the loopback: a file that is not found stored fails the walk.
  const std::string base = "http://127.0.0.1:9/";
  auto cliente = jogo::ClienteDownload::criar(base);
  if (!cliente) {
    std::fprintf(stderr, "%s\n", cliente.error().c_str());
    return 1;
  }
  teste::AppGravador app;
  jogo::CorridaAtualizacao corrida{app, loja, base, *cliente};
  auto r = jogo::baixar_arquivos(corrida, entradas, fios);
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().c_str());
    return 1;
  }
  if (entradas.empty() || app.eventos().size() != entradas.size()) {
    std::fprintf(stderr, "loja vazia ou eventos a mais\n");
    return 1;
  }
  return 0;
}
