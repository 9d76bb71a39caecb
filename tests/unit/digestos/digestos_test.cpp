#include <gtest/gtest.h>

#include <string>

#include "jogo/caminho.hpp"
#include "jogo/digestos.hpp"
#include "shell/core/utf8.hpp"

using jogo::caminho_valido;

TEST(CaminhoValido, TabelaDeCasos) {
  struct Caso {
    std::string caminho;
    bool esperado;
  };
  const Caso casos[] = {
      {"index.html", true},
      {std::string(200, 'a'), true},
      {std::string(201, 'a'), false},
      {"", false},
      {"/index.html", false},
      {"img/", false},
      {"img//a.png", false},
      {"./a", false},
      {"a/./b", false},
      {"a/.", false},
      {"../a", false},
      {"a/../b", false},
      {"a/..", false},
      {"a/.../b", true},
      {".hidden/x", true},
      {"A/B/Index.HTML", true},
      {"a-b_c.d/e", true},
      {"a b", false},
      {"a\\b", false},
      {"c:x", false},
      {"a%2Eb", false},
      {"a+b", false},
      {"~a", false},
      {"a\x7f", false},
      {"caf\xc3\xa9", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : casos) EXPECT_EQ(caminho_valido(c.caminho), c.esperado) << '"' << c.caminho << '"';
}

TEST(HexMinusculo, DoisDigitosPorByte) {
  const std::uint8_t b[] = {0x00, 0x0F, 0xA0, 0xFF};
  EXPECT_EQ(jogo::hex_minusculo(b), "000fa0ff");
  EXPECT_EQ(jogo::hex_minusculo({}), "");
}

TEST(Sha256Hex, VetoresConhecidos) {
  EXPECT_EQ(jogo::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(jogo::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  jogo::Sha256 h;
  h.atualizar("a");
  h.atualizar("bc");
  EXPECT_EQ(h.fim(), jogo::sha256_hex("abc"));
}

TEST(Utf8, ValidaERepara) {
  EXPECT_TRUE(shell::utf8_valid("ol\xc3\xa1"));
  EXPECT_FALSE(shell::utf8_valid("\xc3"));
  EXPECT_FALSE(shell::utf8_valid("\xed\xa0\x80"));  // surrogate
  EXPECT_FALSE(shell::utf8_valid("\xc0\xaf"));      // overlong
  EXPECT_EQ(shell::utf8_lossy("a\xff"
                              "b"),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(shell::utf8_lossy("\xe2\x82"), "\xef\xbf\xbd");  // truncated sequence: one U+FFFD
}
