// Any input, on its own or relative to an address: no crash, and a serialisation of http or https
// reads back to itself (so the text in a cause names the address that was requested).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "jogo/endereco.hpp"

namespace {

void conferir(const std::optional<jogo::Endereco>& e) {
  if (!e || !e->http_ou_https()) return;
  const auto de_novo = jogo::analisar_endereco(e->texto);
  if (!de_novo || de_novo->texto != e->texto || de_novo->pedido != e->pedido) std::abort();
  if (e->texto.find('@') != std::string::npos && e->texto.find('@') < e->texto.find('/', 8)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
  const std::string_view s(reinterpret_cast<const char*>(dados), n);
  conferir(jogo::analisar_endereco(s));
  static const auto base = jogo::analisar_endereco("https://u:p@exemplo.org:8443/a/b/c?q#f");
  conferir(jogo::analisar_endereco(s, &*base));
  return 0;
}
