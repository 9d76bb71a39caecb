#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "apoio/app_gravador.hpp"
#include "jogo/pasta.hpp"

namespace {

// Sets or removes an environment variable for one case.
void definir(const char* nome, const std::optional<std::string>& valor) {
  if (valor) {
    ::setenv(nome, valor->c_str(), 1);
  } else {
    ::unsetenv(nome);
  }
}

}  // namespace

TEST(PastaJogo, Resolucao) {
  using std::nullopt;
  using opt = std::optional<std::string>;
  const struct {
    opt variavel, xdg, home;
    std::string esperado;  // the folder, or the error text after "erro: "
  } casos[] = {
      {"/srv/jogo", "/d", "/h", "/srv/jogo"},
      {"", "/d", "/h", ""},                                   // the working directory
      {" rel/pasta/ ", "/d", "/h", " rel/pasta/ "},           // unchanged: not trimmed, not absolute
      {"/não/existe", nullopt, nullopt, "/não/existe"},       // existence is not checked
      {"\xff\xfe", "/d", "/h", "/d/com.halvenmoor.torvanel/jogo"},  // not UTF-8: ignored
      {"\xed\xa0\x80", nullopt, "/h", "/h/.local/share/com.halvenmoor.torvanel/jogo"},  // a surrogate
      {nullopt, "/d", "/h", "/d/com.halvenmoor.torvanel/jogo"},
      {nullopt, nullopt, "/h", "/h/.local/share/com.halvenmoor.torvanel/jogo"},
      {nullopt, "relativo", "/h", "/h/.local/share/com.halvenmoor.torvanel/jogo"},
      {nullopt, nullopt, nullopt, "erro: unknown path"},
      {"\xc0\xaf", nullopt, nullopt, "erro: unknown path"},
  };
  for (const auto& c : casos) {
    definir("TORVANEL_PASTA_JOGO", c.variavel);
    definir("XDG_DATA_HOME", c.xdg);
    definir("HOME", c.home);
    teste::AppGravador app;
    auto r = jogo::pasta_jogo(app);
    const std::string obtido = r ? r->string() : "erro: " + r.error();
    EXPECT_EQ(obtido, c.esperado) << "variável " << c.variavel.value_or("(não definida)");
  }
}

TEST(PastaJogo, ErroDoResolverPassaSemMudanca) {
  ::unsetenv("TORVANEL_PASTA_JOGO");
  teste::AppGravador app;
  app.responder_dados(std::nullopt, "resolver quebrado");
  auto r = jogo::pasta_jogo(app);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "resolver quebrado");
  app.responder_dados("/outra/dados");
  EXPECT_EQ(jogo::pasta_jogo(app)->string(), "/outra/dados/jogo");
}
