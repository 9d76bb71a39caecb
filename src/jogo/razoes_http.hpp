// Status texts of the download server's answers: the code and the reason phrase of our own table,
// never the phrase that the server sends.
#pragma once

#include <string>
#include <string_view>

namespace jogo {

// The reason phrase for `codigo`, or "<unknown status code>" when the table has none.
std::string_view frase_status(int codigo);

// "<code> <phrase>", e.g. "404 Not Found".
std::string texto_status(int codigo);

}  // namespace jogo
