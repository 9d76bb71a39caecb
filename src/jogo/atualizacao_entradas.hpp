// The entries of an update run: every file of the server list made present and correct in the
// store, in list order. The update task's own step (atualizacao.cpp), shown here for its tests
// and the re-check benchmark, which choose the number of hashing threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "jogo/download.hpp"
#include "jogo/lista.hpp"
#include "jogo/resultado.hpp"
#include "shell/core/app_handle.hpp"

namespace jogo {

// What one run owns while it walks the entries.
struct CorridaAtualizacao {
  shell::AppHandle& app;
  std::filesystem::path loja;  // <game folder>/arquivos
  std::string base;            // download base, ends in "/"
  ClienteDownload& cliente;
  std::uint64_t feito = 0;
  std::uint64_t total = 0;
  std::uint64_t arquivos = 0;
};

// For each entry in order: kept when its stored file already hashes right, else streamed into
// <sha256>.baixando (each chunk counted against `tamanho` before it is hashed or written) and
// renamed into place; the first failure ends the walk with its text. Emits progress, counting
// `total` and `arquivos` over `entradas`. The stored files are hashed ahead on up to `fios`
// threads (fios_conferencia in a run), which changes nothing that the walk shows.
Resultado<void> baixar_arquivos(CorridaAtualizacao& corrida, std::span<const Arquivo> entradas, unsigned fios);

}  // namespace jogo
