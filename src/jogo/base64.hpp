// The text forms of the list signature and the list-signing key: Unicode white space trimmed
// around them, then strict standard base64.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace jogo {

// `texto` without the leading and trailing characters that have the Unicode White_Space property
// (U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000), read as UTF-8. White space inside the text stays.
std::string_view aparar_espacos(std::string_view texto) noexcept;

// Decodes `texto` as standard base64 (RFC 4648 alphabet, '=' padding required, zero leftover bits,
// nothing else anywhere) into exactly `saida.size()` bytes. False when the text is not such base64
// or decodes to another length; `saida` is then unspecified.
bool base64_decodificar(std::string_view texto, std::span<std::uint8_t> saida) noexcept;

// Standard base64 with padding.
std::string base64_codificar(std::span<const std::uint8_t> bytes);

}  // namespace jogo
