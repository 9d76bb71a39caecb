// A sound volume as the settings script writes it into the game's local storage.
#pragma once

#include <string>

namespace jogo {

// The shortest decimal form that reads back as the same double, always with a fraction part
// ("0.0", "0.45", "1.0", "-0.0"); a positive value below 0.00001 in exponent form ("1e-6",
// "1.25e-7").
std::string texto_volume(double v);

}  // namespace jogo
