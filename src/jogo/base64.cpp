#include "jogo/base64.hpp"

namespace jogo {
namespace {

// Length in bytes of the white-space character that `s` starts with, or 0.
std::size_t espaco_no_inicio(std::string_view s) noexcept {
  if (s.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
  if (s.size() >= 2 && c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (s.size() < 3) return 0;
  const unsigned char c1 = b(1), c2 = b(2);
  if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
  if (c == 0xE2 && c1 == 0x80 &&
      ((c2 >= 0x80 && c2 <= 0x8A) ||             // U+2000..U+200A
       c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))  // U+2028 U+2029 U+202F
    return 3;
  if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  return 0;
}

// Length in bytes of the white-space character that `s` ends with, or 0.
std::size_t espaco_no_fim(std::string_view s) noexcept {
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    if (espaco_no_inicio(s.substr(s.size() - n)) == n) return n;
  }
  return 0;
}

}  // namespace

std::string_view aparar_espacos(std::string_view texto) noexcept {
  while (const std::size_t n = espaco_no_inicio(texto)) texto.remove_prefix(n);
  while (const std::size_t n = espaco_no_fim(texto)) texto.remove_suffix(n);
  return texto;
}

}  // namespace jogo
