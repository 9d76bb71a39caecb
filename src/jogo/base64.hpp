// The text forms of the list signature and the list-signing key: Unicode white space trimmed
// around them, then strict standard base64 (shell/core/base64.hpp).
#pragma once

#include <string_view>

namespace jogo {

// `texto` without the leading and trailing characters that have the Unicode White_Space property
// (U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000), read as UTF-8. White space inside the text stays.
std::string_view aparar_espacos(std::string_view texto) noexcept;

}  // namespace jogo
