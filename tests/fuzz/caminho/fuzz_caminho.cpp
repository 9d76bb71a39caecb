// caminho_valido against a plain reading of the rule (split at '/', test each segment).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jogo/caminho.hpp"

namespace {

// The rule: 1 to 200 bytes, no leading '/', and each '/'-separated segment is non-empty, neither
// "." nor "..", and only ASCII letters, digits, '-', '.' or '_'. For example, "a//b" and "a/" both
// produce an empty segment and are refused.
bool referencia(std::string_view c) {
  if (c.empty() || c.size() > 200 || c.front() == '/') return false;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t barra = c.find('/', inicio);
    const std::string segmento(
        c.substr(inicio, barra == std::string_view::npos ? std::string_view::npos : barra - inicio));
    if (segmento.empty() || segmento == "." || segmento == "..") return false;
    for (const char ch : segmento) {
      if (std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._").find(ch) ==
          std::string_view::npos)
        return false;
    }
    if (barra == std::string_view::npos) return true;
    inicio = barra + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
  const std::string_view c(reinterpret_cast<const char*>(dados), n);
  // Any disagreement with the reference aborts, so the fuzzer keeps the input as a crash.
  if (jogo::caminho_valido(c) != referencia(c)) std::abort();
  return 0;
}
