/*
 * Writes a Progresso as a compact JSON object of four unsigned integers and emits it as the
 * jogo-progresso event.
 */
#include "jogo/progresso.hpp"

#include <charconv>

namespace jogo {
namespace {

void membro(std::string& s, std::string_view nome, std::uint64_t valor) {
  s += '"';
  s += nome;
  s += "\":";
  // Twenty bytes hold the longest uint64, 18446744073709551615, so to_chars always fits and its
  // error code goes unchecked.
  char buf[20];
  auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, valor);
  s.append(buf, fim);
}

}  // namespace

std::string payload_progresso(const Progresso& p) {
  std::string s;
  s.reserve(96);
  s += '{';
  membro(s, "feito", p.feito);
  s += ',';
  membro(s, "total", p.total);
  s += ',';
  membro(s, "arquivo", p.arquivo);
  s += ',';
  membro(s, "arquivos", p.arquivos);
  s += '}';
  return s;
}

Resultado<void> emitir_progresso(shell::AppHandle& app, const Progresso& p) {
  return app.emit("jogo-progresso", payload_progresso(p));
}

}  // namespace jogo
