// White-space trimming and strict base64, the text forms of the signature and the key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jogo/base64.hpp"

TEST(AparaEspacos, CadaCaractereWhiteSpace) {
  const char* espacos[] = {"\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00a0", "\u1680",
                           "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
                           "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};
  for (const char* e : espacos) {
    const std::string s = std::string(e) + e + "a" + e + "b" + e + e;
    EXPECT_EQ(jogo::aparar_espacos(s), std::string("a") + e + "b") << s;
  }
  // Not White_Space: zero-width space, BOM, U+180E, U+200B..U+200D, and lone bytes of the sequences.
  const char* outros[] = {"\u200b", "\ufeff", "\u180e", "\u200c", "\u200d", "\xc2", "\x85", "\xe2\x80", "\x80"};
  for (const char* o : outros) {
    const std::string s = std::string(o) + "a" + o;
    EXPECT_EQ(jogo::aparar_espacos(s), s) << s;
  }
  EXPECT_EQ(jogo::aparar_espacos(" \u3000\n"), "");
}

TEST(Base64Estrito, SoATextoCanonico) {
  struct Caso {
    std::string texto;
    std::size_t bytes;
    bool ok;
  };
  const Caso casos[] = {
      {"AAAA", 3, true},
      {"AA==", 1, true},
      {"AAA=", 2, true},
      {"+/+/", 3, true},
      {"AA", 1, false},
      {"AA=", 1, false},
      {"AA===", 1, false},
      {"AAA", 2, false},
      {"AB==", 1, false},
      {"AAB=", 2, false},
      {"-_-_", 3, false},
      {"AA=A", 2, false},
      {"A A=", 2, false},
      {"AAAA", 2, false},
      {"AAAA", 4, false},
      {"AAAAAA==", 3, false},
      {"", 0, true},
      {"AA==", 0, false},
      {std::string("AA\0=", 4), 2, false},
  };
  for (const Caso& c : casos) {
    std::vector<std::uint8_t> saida(c.bytes);
    EXPECT_EQ(jogo::base64_decodificar(c.texto, saida), c.ok) << '"' << c.texto << "\" " << c.bytes;
  }
  const std::vector<std::uint8_t> b = {0xfb, 0xff, 0x00, 0x10};
  EXPECT_EQ(jogo::base64_codificar(b), "+/8AEA==");
  EXPECT_EQ(jogo::base64_codificar({}), "");
  std::vector<std::uint8_t> d(4);
  ASSERT_TRUE(jogo::base64_decodificar("+/8AEA==", d));
  EXPECT_EQ(d, b);
}
