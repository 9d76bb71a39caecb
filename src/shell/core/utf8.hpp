// UTF-8 checks and repair shared by the shell and the program.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool utf8_valid(std::string_view s);

// `s` with every ill-formed sequence replaced by U+FFFD (maximal subparts, as the WHATWG
// decoder does).
std::string utf8_lossy(std::string_view s);

}  // namespace shell
