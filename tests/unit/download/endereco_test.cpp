#include "jogo/endereco.hpp"

#include <gtest/gtest.h>

namespace {

struct Caso {
  const char* entrada;
  const char* esperado;  // nullptr: does not parse
};

TEST(Endereco, SerialisacaoWhatwgDeEnderecosAbsolutos) {
  const Caso casos[] = {
      {"https://Example.COM/a", "https://example.com/a"},
      {"HTTPS://example.com", "https://example.com/"},
      {"http://example.com:80/x", "http://example.com/x"},
      {"https://example.com:443", "https://example.com/"},
      {"https://example.com:0443/", "https://example.com/"},
      {"http://example.com:08080/", "http://example.com:8080/"},
      {"http://example.com:/", "http://example.com/"},
      {"https://example.com:80/", "https://example.com:80/"},
      {"  https://example.com/a b\t\n ", "https://example.com/a%20b"},
      {"https://example.com/a/./b/../c", "https://example.com/a/c"},
      {"https://example.com/a/%2e%2E/c", "https://example.com/c"},
      {"https://example.com/a/..", "https://example.com/"},
      {"https://example.com/a/.", "https://example.com/a/"},
      {"http:\\\\example.com\\a\\b?x\\y", "http://example.com/a/b?x\\y"},
      {"http:example.com/x", "http://example.com/x"},
      {"https:////example.com///x", "https://example.com///x"},
      {"https://example.com/?q=a b'c\"<>", "https://example.com/?q=a%20b%27c%22%3C%3E"},
      {"https://example.com/{x}`^|#f g`", "https://example.com/%7Bx%7D%60^|#f%20g%60"},
      {"https://example.com/\xC3\xA7?\xC3\xA7", "https://example.com/%C3%A7?%C3%A7"},
      {"https://example.com/%zz%41", "https://example.com/%zz%41"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://2130706433/", "http://127.0.0.1/"},
      {"http://127.0.0.1./", "http://127.0.0.1/"},
      {"http://0177.0.0.01/", "http://127.0.0.1/"},
      {"http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080/"},
      {"http://[2001:DB8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/"},
      {"http://[::ffff:1.2.3.4]/", "http://[::ffff:102:304]/"},
      {"http://[1:0:0:2::3:0]/", "http://[1::2:0:0:3:0]/"},
      {"https://b\xC3\xBC"
       "cher.example/",
       "https://xn--bcher-kva.example/"},
      {"https://ex%41mple.com/", "https://example.com/"},
      {"https://manifest.json", "https://manifest.json/"},
      {"ftp://Host:21/a", "ftp://host/a"},
      {"ws://h:80/", "ws://h/"},
      {"FILE:///etc/passwd", "file:///etc/passwd"},
      {"file://localhost/x/../y", "file:///y"},
      {"mailto:Someone@X", "mailto:Someone@X"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"Foo://User:pw@Host:7/a/../b?c d#e f", "foo://Host:7/b?c%20d#e%20f"},
      {"https://", nullptr},
      {"https:///", nullptr},
      {"https://exa mple.com/", nullptr},
      {"https://exa<mple.com/", nullptr},
      {"https://user@/", nullptr},
      {"http://example.com:99999/", nullptr},
      {"http://example.com:8a/", nullptr},
      {"http://1.2.3.256/", nullptr},
      {"http://1.2.3.4.5/", nullptr},
      {"http://0x100000000/", nullptr},
      {"http://[::1/", nullptr},
      {"http://[::1]x/", nullptr},
      {"http://[fe80::1%25eth0]/", nullptr},
      {"", nullptr},
      {"manifest.json", nullptr},
      {"://x", nullptr},
  };
  for (const auto& c : casos) {
    const auto e = jogo::analisar_endereco(c.entrada);
    EXPECT_EQ(e ? e->texto : "(no parse)", c.esperado ? c.esperado : "(no parse)") << c.entrada;
    // The serialisation reads back to itself.
    if (e) {
      EXPECT_EQ(jogo::analisar_endereco(e->texto)->texto, e->texto) << c.entrada;
    }
  }
}

TEST(Endereco, UsuarioSaiDoTextoEFicaDecodificado) {
  const auto e = jogo::analisar_endereco("https://us%40r:s%3Aen ha@Example.com:443/a#f");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->texto, "https://example.com/a#f");
  EXPECT_EQ(e->pedido, "https://example.com/a");
  EXPECT_EQ(e->usuario, "us@r");
  EXPECT_EQ(e->senha, "s:en ha");

  const auto so_usuario = jogo::analisar_endereco("http://eu@h/");
  ASSERT_TRUE(so_usuario);
  EXPECT_EQ(so_usuario->texto, "http://h/");
  EXPECT_EQ(so_usuario->usuario, "eu");
  EXPECT_EQ(so_usuario->senha, "");
}

TEST(Endereco, RelativoAoEnderecoQueRedirecionou) {
  const auto base = jogo::analisar_endereco("https://u:p@example.com/a/b/c?q#f");
  ASSERT_TRUE(base);
  const Caso casos[] = {
      {"/x", "https://example.com/x"},
      {"d", "https://example.com/a/b/d"},
      {"../d", "https://example.com/a/d"},
      {"../../../../d", "https://example.com/d"},
      {".", "https://example.com/a/b/"},
      {"?z", "https://example.com/a/b/c?z"},
      {"#g", "https://example.com/a/b/c?q#g"},
      {"", "https://example.com/a/b/c?q"},
      {"//Other.org/p", "https://other.org/p"},
      {"\\\\other.org\\p", "https://other.org/p"},
      {"\\x\\y", "https://example.com/x/y"},
      {"https:d", "https://example.com/a/b/d"},
      {"https:/d", "https://example.com/d"},
      {"http:d", "http://d/"},
      {"http://plain.org", "http://plain.org/"},
      {"ftp://f.org/x", "ftp://f.org/x"},
      {"d e?f g", "https://example.com/a/b/d%20e?f%20g"},
      {"//", nullptr},
      {"http://[", nullptr},
  };
  for (const auto& c : casos) {
    const auto e = jogo::analisar_endereco(c.entrada, &*base);
    EXPECT_EQ(e ? e->texto : "(no parse)", c.esperado ? c.esperado : "(no parse)") << c.entrada;
  }
  // A relative address keeps the credentials of the same origin; another host gets none.
  EXPECT_EQ(jogo::analisar_endereco("/x", &*base)->usuario, "u");
  EXPECT_EQ(jogo::analisar_endereco("//other.org/", &*base)->usuario, "");
}

}  // namespace
