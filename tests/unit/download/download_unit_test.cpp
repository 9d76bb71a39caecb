// The download client's pure parts: the download base, the status texts and the proxy variables.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>

#include "jogo/download.hpp"
#include "jogo/razoes_http.hpp"
#include "shell/core/proxy_env.hpp"

namespace {

TEST(BaseJogo, VariavelAceitaSoComOsDoisComecos) {
  const std::string embutida = "https://" TORVANEL_HOST_DOWNLOAD_TESTE "/jogo/";
  struct Caso {
    const char* valor;  // nullptr: unset
    std::string esperado;
  } casos[] = {
      {nullptr, embutida},
      {"https://exemplo.org/jogo", "https://exemplo.org/jogo/"},
      {"https://exemplo.org/jogo/", "https://exemplo.org/jogo/"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
      {"https://", "https://"},
      {"https://exa mple", "https://exa mple/"},
      {"HTTPS://exemplo.org/", embutida},
      {"http://localhost:8080/", embutida},
      {"http://127.0.0.1/", embutida},
      // A local test base is the host 127.0.0.1 with a port, without user information.
      {"http://127.0.0.1:8080/a@b/", "http://127.0.0.1:8080/a@b/"},
      {"http://127.0.0.1:1@localhost:8080/", embutida},
      {"http://127.0.0.1:1@outro.host/", embutida},
      {"http://127.0.0.1:8080@outro.host/", embutida},
      {"http://127.0.0.1:8080\\@outro.host/", "http://127.0.0.1:8080\\@outro.host/"},
      {"http://127.0.0.1:80\t80@outro.host/", embutida},
      {"http://127.0.0.1:/", embutida},
      {"http://127.0.0.1:99999/", embutida},
      {"http://127.0.0.1:8080.outro.host/", embutida},
      {" https://exemplo.org/", embutida},
      {"http://exemplo.org/", embutida},
      {"", embutida},
      {"https://\xFF/", embutida},  // not valid Unicode
  };
  for (const auto& c : casos) {
    if (c.valor == nullptr) {
      unsetenv("TORVANEL_JOGO_BASE");
    } else {
      setenv("TORVANEL_JOGO_BASE", c.valor, 1);
    }
    EXPECT_EQ(jogo::base_jogo(), c.esperado) << (c.valor ? c.valor : "(unset)");
  }
  unsetenv("TORVANEL_JOGO_BASE");
}

TEST(RazoesHttp, TabelaEDesconhecidos) {
  const std::pair<int, const char*> casos[] = {
      {100, "100 Continue"},
      {103, "103 Early Hints"},
      {308, "308 Permanent Redirect"},
      {404, "404 Not Found"},
      {418, "418 I'm a teapot"},
      {451, "451 Unavailable For Legal Reasons"},
      {508, "508 Loop Detected"},
      {509, "509 <unknown status code>"},
      {511, "511 Network Authentication Required"},
      {599, "599 <unknown status code>"},
      {306, "306 <unknown status code>"},
      {999, "999 <unknown status code>"},
  };
  for (const auto& [codigo, texto] : casos) EXPECT_EQ(jogo::texto_status(codigo), texto);
}

TEST(ProxyAmbiente, MinusculasVencemMaiusculasContamVazioNaoConta) {
  using Mapa = std::map<std::string, std::string>;
  struct Caso {
    Mapa ambiente;
    std::array<std::string, 4> esperado;  // http, https, all, no_proxy
  } casos[] = {
      {{}, {}},
      {{{"HTTP_PROXY", "http://p:1"}}, {"http://p:1", "", "", ""}},
      {{{"http_proxy", "http://a:1"}, {"HTTP_PROXY", "http://b:2"}}, {"http://a:1", "", "", ""}},
      {{{"http_proxy", ""}, {"HTTP_PROXY", "http://b:2"}}, {"http://b:2", "", "", ""}},
      {{{"HTTPS_PROXY", "http://s:3"}, {"all_proxy", "socks5://t:4"}, {"NO_PROXY", "a.b,.c"}},
       {"", "http://s:3", "socks5://t:4", "a.b,.c"}},
      {{{"https_proxy", "http://s:3"}, {"ALL_PROXY", "http://u:5"}, {"no_proxy", "*"}, {"NO_PROXY", "x"}},
       {"", "http://s:3", "http://u:5", "*"}},
  };
  for (const auto& c : casos) {
    const auto p = shell::platform::proxy_from_env([&](const char* nome) -> std::optional<std::string> {
      if (auto it = c.ambiente.find(nome); it != c.ambiente.end()) return it->second;
      return std::nullopt;
    });
    EXPECT_EQ((std::array<std::string, 4>{p.http, p.https, p.all, p.no_proxy}), c.esperado);
  }
}

}  // namespace
