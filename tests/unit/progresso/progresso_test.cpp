/*
 * Checks that a progress record becomes an exact JSON text, with the four fields in a fixed order
 * and the values printed as plain unsigned integers up to the 64-bit maximum. It also checks that
 * emitting a record sends that text on the jogo-progresso event and hands back the emitter's
 * failure unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "apoio/app_gravador.hpp"
#include "jogo/progresso.hpp"

using jogo::Progresso;

TEST(Progresso, PayloadExato) {
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  const struct {
    Progresso p;
    const char* texto;
  } casos[] = {
      {{1024, 4096, 1, 3}, R"({"feito":1024,"total":4096,"arquivo":1,"arquivos":3})"},
      {{0, 0, 1, 1}, R"({"feito":0,"total":0,"arquivo":1,"arquivos":1})"},
      {{536870912, 536870912, 2000, 2000}, R"({"feito":536870912,"total":536870912,"arquivo":2000,"arquivos":2000})"},
      {{max, max, max, max},
       R"({"feito":18446744073709551615,"total":18446744073709551615,"arquivo":18446744073709551615,"arquivos":18446744073709551615})"},
  };
  for (const auto& c : casos) EXPECT_EQ(jogo::payload_progresso(c.p), c.texto);
}

TEST(Progresso, EmiteNoEventoEDevolveAFalhaDaEmissao) {
  teste::AppGravador app;
  ASSERT_TRUE(jogo::emitir_progresso(app, {5, 10, 1, 2}).ok());
  // Once failure is switched on, the recorder still logs the event, since the expected list holds
  // both payloads; only the result carries the error text.
  app.falhar_emissao(true);
  auto r = jogo::emitir_progresso(app, {10, 10, 2, 2});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "falha de emissão de teste");
  const std::vector<teste::Evento> esperado = {
      {"jogo-progresso", R"({"feito":5,"total":10,"arquivo":1,"arquivos":2})"},
      {"jogo-progresso", R"({"feito":10,"total":10,"arquivo":2,"arquivos":2})"},
  };
  EXPECT_EQ(app.eventos(), esperado);
}
