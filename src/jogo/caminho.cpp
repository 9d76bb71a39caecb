/*
 * Checks a game file path in one pass: a 1 to 200 byte bound, no leading '/', then each
 * '/'-separated segment is checked for being empty, "." or "..", and for any byte outside a fixed
 * set.
 */
#include "jogo/caminho.hpp"

#include <cstddef>

namespace jogo {
namespace {

constexpr bool byte_permitido(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

}  // namespace

bool caminho_valido(std::string_view caminho) noexcept {
  const std::size_t n = caminho.size();
  if (n < 1 || n > 200) return false;
  if (caminho[0] == '/') return false;
  // Walk segment by segment; `inicio` is where the current segment starts.
  std::size_t inicio = 0;
  // The loop runs to i == n so the last segment, which has no closing '/', is checked too; e.g.
  // "a/b/" ends in an empty segment and fails.
  for (std::size_t i = 0; i <= n; ++i) {
    if (i == n || caminho[i] == '/') {
      const std::size_t len = i - inicio;
      if (len == 0) return false;
      if (len == 1 && caminho[inicio] == '.') return false;
      if (len == 2 && caminho[inicio] == '.' && caminho[inicio + 1] == '.') return false;
      for (std::size_t k = inicio; k < i; ++k) {
        if (!byte_permitido(static_cast<unsigned char>(caminho[k]))) return false;
      }
      inicio = i + 1;
    }
  }
  return true;
}

}  // namespace jogo
