// The download client's pure parts: the download base and the status texts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "jogo/download.hpp"
#include "jogo/razoes_http.hpp"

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

}  // namespace
