// Any posted text: no crash, and a request read without fault reads back the same when its fields
// are written out again (so what a command receives is what the page sent).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/core/bridge_request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
  const std::string_view s(reinterpret_cast<const char*>(dados), n);
  const auto r = shell::read_bridge_request(s);
  if (!r || r->unreadable) return 0;
  const nlohmann::json pedido{{"n", r->nonce}, {"id", r->id}, {"cmd", r->command}, {"args", r->args}};
  const auto de_novo = shell::read_bridge_request(nlohmann::json{{"url", r->page_url}}.dump() + "\n" + pedido.dump());
  if (!de_novo || de_novo->unreadable || de_novo->args != r->args || de_novo->command != r->command ||
      de_novo->id != r->id || de_novo->nonce != r->nonce || de_novo->page_url != r->page_url) {
    std::abort();
  }
  return 0;
}
