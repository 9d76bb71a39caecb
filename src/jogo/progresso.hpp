// The progress of an update run, as the launcher page receives it in the event "jogo-progresso".
#pragma once

#include <cstdint>
#include <string>

#include "jogo/resultado.hpp"
#include "shell/core/app_handle.hpp"

namespace jogo {

struct Progresso {
  std::uint64_t feito = 0;     // bytes done in this run
  std::uint64_t total = 0;     // sum of the sizes of every entry of the list
  std::uint64_t arquivo = 0;   // 1-based number of the entry being handled
  std::uint64_t arquivos = 0;  // number of entries of the list
};

// The event's payload: {"feito":F,"total":T,"arquivo":A,"arquivos":N}, no white space.
std::string payload_progresso(const Progresso& p);

// Emits "jogo-progresso" to every listener; the shell's emission error when the pages could not
// be reached.
Resultado<void> emitir_progresso(shell::AppHandle& app, const Progresso& p);

}  // namespace jogo
