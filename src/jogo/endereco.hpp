// Addresses of the download client. An address is read by the WHATWG URL rules (white space and
// control characters around it dropped, tabs and newlines removed, "\" read as "/" in http and
// https, the percent-encode sets, "." and ".." segments, IPv4 and IPv6 hosts written in their
// canonical form, lower-case and Punycode host names, default ports dropped), checked by
// libcurl's URL parser, and written back in the WHATWG serialisation. User information is taken
// out of the text and kept apart, decoded, for Basic authorisation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jogo {

struct Endereco {
  std::string esquema;    // lower case, without ":"
  std::string texto;      // the serialisation, without user information
  std::string pedido;     // what the client requests: `texto` without its fragment
  std::string usuario;    // user name, percent-decoded ("" when none)
  std::string senha;      // password, percent-decoded ("" when none)
  bool especial = false;  // http, https, ws, wss, ftp or file

  // Parts kept for resolving a relative address against this one (special schemes only).
  std::string host;         // serialised host
  std::string porta;        // "" for the scheme's default port
  std::string usuario_cod;  // user name and password as they stand in the address (encoded)
  std::string senha_cod;
  std::string caminho;    // begins with "/"
  std::string consulta;   // "" or "?" + query
  std::string fragmento;  // "" or "#" + fragment

  bool http_ou_https() const { return esquema == "http" || esquema == "https"; }
};

// Parses `entrada` on its own, or relative to `base` (a Location header against the address that
// sent it). Nothing when it does not parse.
std::optional<Endereco> analisar_endereco(std::string_view entrada, const Endereco* base = nullptr);

}  // namespace jogo
