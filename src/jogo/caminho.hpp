// The path rule for game files, shared by the file list and the game host.
#pragma once

#include <string_view>

namespace jogo {

// Whether `caminho` may name a game file: 1 to 200 bytes, relative, segments separated by '/',
// none empty, "." or "..", each byte one of A-Z a-z 0-9 - . _
// One pass over the bytes, no allocation.
bool caminho_valido(std::string_view caminho) noexcept;

}  // namespace jogo
