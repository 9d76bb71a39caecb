/*
 * Builds the game page's address below the jogo scheme's root, with the server address
 * percent-encoded as the api query value, and decides which game servers that address may name.
 */
#include "jogo/pagina_jogo.hpp"

#include "jogo/comandos_partes.hpp"

namespace jogo {

bool servidor_permitido(std::string_view api) noexcept {
  // Plain http is allowed only for the two local port-3000 addresses.
  return api == "http://localhost:3000" || api == "http://127.0.0.1:3000" || api.substr(0, 8) == "https://";
}

std::string codificar_url(std::string_view texto) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(texto.size() * 3);
  for (unsigned char c : texto) {
    const bool livre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (livre) {
      s += static_cast<char>(c);
    } else {
      s += '%';
      s += hex[c >> 4];
      s += hex[c & 0x0F];
    }
  }
  return s;
}

std::string endereco_jogo(std::string_view api, std::string_view token, shell::platform::SchemeForm forma) {
  std::string s = shell::platform::scheme_root("jogo", forma);
  s += "index.html?api=";
  s += codificar_url(api);
  s += "&t=";
  s += token;
  return s;
}

}  // namespace jogo
