// The signed file list: signature, reading and list rules, each failure with its one text.
#include <gtest/gtest.h>

#include <string>

#include "assinatura.hpp"
#include "jogo/lista.hpp"

namespace {

const assinar::Chave& chave() {
  static const assinar::Chave c = assinar::chave_de_teste(TORVANEL_FONTE);
  return c;
}

// The error text of verificar_lista for `lista` signed with the development key, or "" on success.
std::string erro_de(const std::string& lista) {
  auto r = jogo::verificar_lista(lista, assinar::assinar(chave(), lista));
  return r ? "" : r.error();
}

std::string entrada(const std::string& caminho, const std::string& sha = std::string(64, 'a'),
                    const std::string& tamanho = "1") {
  return R"({"caminho":")" + caminho + R"(","sha256":")" + sha + R"(","tamanho":)" + tamanho + "}";
}

std::string lista_com(const std::string& arquivos, const std::string& formato = "1") {
  return R"({"formato":)" + formato + R"(,"versao":7,"gerado":"teste","arquivos":[)" + arquivos + "]}";
}

const std::string index_ok = entrada("index.html");

}  // namespace

TEST(VerificarLista, ListaValidaDevolveOManifesto) {
  const std::string lista = lista_com(index_ok + "," + entrada("img/a.png", std::string(64, 'b'), "42"));
  auto r = jogo::verificar_lista(lista, assinar::assinar(chave(), lista));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->formato, 1u);
  EXPECT_EQ(r->versao, 7u);
  EXPECT_EQ(r->gerado, "teste");
  ASSERT_EQ(r->arquivos.size(), 2u);
  EXPECT_EQ(r->arquivos[1].caminho, "img/a.png");
  EXPECT_EQ(r->arquivos[1].sha256, std::string(64, 'b'));
  EXPECT_EQ(r->arquivos[1].tamanho, 42u);
}

TEST(VerificarLista, ChaveEmbutidaEhADeDesenvolvimento) {
  EXPECT_EQ(jogo::chave_lista_embutida(), assinar::chave_publica(chave()));
}
