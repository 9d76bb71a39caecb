// White-space trimming, the first step of reading the text forms of the signature and the key.
#include <gtest/gtest.h>

#include <string>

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
