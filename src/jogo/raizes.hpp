// The trust anchors of the download client: Mozilla's root set as Debian's ca-certificates ships
// it, copied into the program at build time (test builds add the test root of the fixtures).
#pragma once

#include <string_view>

namespace jogo {

// Every root, PEM, one after another.
std::string_view raizes_confiaveis();

}  // namespace jogo
