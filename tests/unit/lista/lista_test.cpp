// The signed file list: the signature text, the reading rules, the list rules and the order of the
// checks, each failure with its one text. Lists are signed with the development key, which is the
// built-in one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assinatura.hpp"
#include "jogo/digestos.hpp"
#include "jogo/lista.hpp"
#include "shell/core/base64.hpp"

namespace {

// Each constant is the exact error text that verificar_lista returns, and the cases compare whole
// strings. A change in wording therefore fails every case that expects it.
const std::string ilegivel = "lista de arquivos ilegível";
const std::string invalida = "lista de arquivos inválida";
const std::string formato = "formato de lista desconhecido";
const std::string nao_confere = "a assinatura da lista de arquivos não confere";
const std::string assinatura_invalida = "assinatura inválida";
// Entry errors name the path as it was decoded from JSON, not as it was written. The case "caminho
// nomeado como decodificado" shows a path written with escapes, reported with a real quote and é.
std::string item(const std::string& caminho) { return "item inválido na lista: " + caminho; }

// The static local builds the development key on the first call and reuses it, so every signature
// in this file comes from the same key.
const assinar::Chave& chave() {
  static const assinar::Chave c = assinar::chave_de_teste(TORVANEL_FONTE);
  return c;
}

// Maps success to "" so that one EXPECT_EQ can compare both outcomes. error() is only read when
// the result holds no manifest.
std::string erro(const jogo::Resultado<jogo::Manifesto>& r) { return r ? "" : r.error(); }

// The error text of verificar_lista for `lista` signed with the development key, or "" on success.
std::string erro_de(const std::string& lista) {
  return erro(jogo::verificar_lista(lista, assinar::assinar(chave(), lista)));
}

// Sixty-four lowercase hex digits, the shape that an entry's sha256 must have to pass the entry
// rules.
const std::string h64 = std::string(64, 'a');

// The pieces go in with no escaping. caminho and sha can therefore carry raw JSON escapes, and
// tamanho is raw number text, so values such as "1e400", "-0" or "\"1\"" reach the reader
// unchanged.
std::string entrada(const std::string& caminho, const std::string& sha = h64, const std::string& tamanho = "1") {
  return R"({"caminho":")" + caminho + R"(","sha256":")" + sha + R"(","tamanho":)" + tamanho + "}";
}

// fmt is also raw JSON text. It is a string so that out-of-range, fractional or non-number values
// can be put in place of the format.
std::string lista_com(const std::string& arquivos, const std::string& fmt = "1") {
  return R"({"formato":)" + fmt + R"(,"versao":7,"gerado":"teste","arquivos":[)" + arquivos + "]}";
}

const std::string index_ok = entrada("index.html");
// The smallest accepted list: format 1, version 7 and one root index.html entry.
const std::string base = lista_com(index_ok);

struct Caso {
  const char* nome;
  std::string lista;
  std::string esperado;  // "" = accepted
};

// EXPECT rather than ASSERT, so every case runs. A failure prints the case name and the full list
// text.
void conferir(const std::vector<Caso>& casos) {
  for (const Caso& c : casos) EXPECT_EQ(erro_de(c.lista), c.esperado) << c.nome << "\n" << c.lista;
}

}  // namespace

// Entries come back in document order, not sorted: img/a.png stays before index.html. A size of 0
// ("z") is accepted.
TEST(VerificarLista, ListaValidaDevolveOManifestoEmOrdem) {
  const std::string lista =
      lista_com(entrada("img/a.png", std::string(64, 'b'), "42") + "," + index_ok + "," + entrada("z", h64, "0"));
  auto r = jogo::verificar_lista(lista, assinar::assinar(chave(), lista));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->formato, 1u);
  EXPECT_EQ(r->versao, 7u);
  EXPECT_EQ(r->gerado, "teste");
  ASSERT_EQ(r->arquivos.size(), 3u);
  EXPECT_EQ(r->arquivos[0].caminho, "img/a.png");
  EXPECT_EQ(r->arquivos[0].sha256, std::string(64, 'b'));
  EXPECT_EQ(r->arquivos[0].tamanho, 42u);
  EXPECT_EQ(r->arquivos[1].caminho, "index.html");
  EXPECT_EQ(r->arquivos[2].caminho, "z");
}

TEST(VerificarLista, ChaveEmbutidaEhADeDesenvolvimento) {
  // The key built into the program is the public half of the same test key. This is why lists
  // signed here verify through verificar_lista without passing a key.
  EXPECT_EQ(jogo::chave_lista_embutida(), assinar::chave_publica(chave()));
}

TEST(VerificarLista, TextoDaAssinatura) {
  // A list whose signature holds both '+' and '/' so that the URL-safe form differs.
  std::string lista, sig;
  // Raises versao until the signature happens to hold both '+' and '/'. The loop ends only when
  // such a signature turns up, since each n gives different bytes to sign.
  for (int n = 0; sig.find('+') == std::string::npos || sig.find('/') == std::string::npos; ++n) {
    lista = R"({"formato":1,"versao":)" + std::to_string(n) + R"(,"gerado":"","arquivos":[)" + index_ok + "]}";
    sig = assinar::assinar(chave(), lista);
  }
  // Sixty-four bytes are 21 full 3-byte groups (84 characters) plus one leftover byte (4
  // characters with "=="), so 88 characters.
  ASSERT_EQ(sig.size(), 88u);
  std::string url = sig;
  for (char& c : url) c = c == '+' ? '-' : c == '/' ? '_' : c;
  std::string bits = sig;  // 86 characters carry 516 bits: the last one's low 4 bits are spare
  // Index 85 is the last data character before the "==". Changing it must be refused as an invalid
  // signature text, not reported as a mismatch.
  bits[85] = static_cast<char>(bits[85] ^ 1);
  std::string outra = sig;  // canonical base64 of 64 other bytes
  // Index 10 lies inside the full groups, so swapping A and B still gives canonical base64 of 64
  // bytes. It decodes and reaches the key check, hence nao_confere rather than
  // assinatura_invalida.
  outra[10] = outra[10] == 'A' ? 'B' : 'A';

  struct CasoSig {
    const char* nome;
    std::string texto;
    std::string esperado;
  };
  // Unicode white space (NBSP, U+3000, U+2028, U+0085) around the text is trimmed. The BOM and
  // U+200B are not trimmed. Only the standard alphabet with its padding, in one line, is read.
  const CasoSig casos[] = {
      {"nua", sig, ""},
      {"LF depois", sig + "\n", ""},
      {"CR LF depois", sig + "\r\n", ""},
      {"brancos antes", "   " + sig, ""},
      {"NBSP, U+3000, U+2028 e U+0085 em volta", "\u00a0\u3000" + sig + "\u2028\u0085", ""},
      {"BOM antes", "\xef\xbb\xbf" + sig, assinatura_invalida},
      {"U+200B (não é espaço) depois", sig + "\u200b", assinatura_invalida},
      {"sem os dois '='", sig.substr(0, 86), assinatura_invalida},
      {"quebra de linha dentro", sig.substr(0, 44) + "\n" + sig.substr(44), assinatura_invalida},
      {"alfabeto URL-safe", url, assinatura_invalida},
      {"bits sobrando no último caractere", bits, assinatura_invalida},
      {"63 bytes", assinar::assinar(chave(), lista).substr(0, 84), assinatura_invalida},
      {"vazia", "", assinatura_invalida},
      {"só espaços", " \n\t", assinatura_invalida},
      {"outros 64 bytes", outra, nao_confere},
  };
  // Every text is checked against the same lista, so only the signature text decides the outcome.
  for (const CasoSig& c : casos) EXPECT_EQ(erro(jogo::verificar_lista(lista, c.texto)), c.esperado) << c.nome;

  // 63 and 65 bytes as canonical base64 (84 and 88 characters).
  const std::vector<std::uint8_t> b63(63, 7), b65(65, 7);
  // Both texts are well-formed base64 but decode to the wrong byte count, so the length is checked
  // after decoding and fails as invalid.
  EXPECT_EQ(erro(jogo::verificar_lista(lista, shell::base64_encode(b63))), assinatura_invalida);
  EXPECT_EQ(erro(jogo::verificar_lista(lista, shell::base64_encode(b65))), assinatura_invalida);
}

TEST(VerificarLista, BytesAlteradosNaoConferem) {
  const std::string sig = assinar::assinar(chave(), base);
  const std::string reindentada =
      "{\n  \"formato\": 1,\n  \"versao\": 7,\n  \"gerado\": \"teste\",\n  \"arquivos\": [" + index_ok + "]\n}";
  const std::string reordenada = R"({"versao":7,"formato":1,"gerado":"teste","arquivos":[)" + index_ok + "]}";
  // Both rewrites are good lists under their own signatures. The loop below therefore shows that
  // the signature covers the exact bytes, not the parsed content.
  ASSERT_EQ(erro_de(reindentada), "");
  ASSERT_EQ(erro_de(reordenada), "");
  // Even one trailing newline, or text that is not JSON at all, fails the signature check before
  // any reading.
  for (const std::string& outra : {reindentada, reordenada, base + "\n", std::string("isto não é json")}) {
    EXPECT_EQ(erro(jogo::verificar_lista(outra, sig)), nao_confere) << outra;
  }
}

TEST(VerificarLista, FormasDoDocumento) {
  // An entry written as a three-element array: caminho, sha256, tamanho, in that order.
  const std::string arr = R"(["index.html",")" + h64 + R"(",1])";
  // Unknown keys may hold nested values of any type and may repeat. Only repeated known keys make
  // a list unreadable (see "versao repetida").
  const std::string outra_chave = R"("extra":{"a":[1,2.5,-3e9,null,true,{"b":"\u00e9"}]},"extra":"de novo",)";
  // The document is either an object with the four named keys in any order, or an array of exactly
  // four values: formato, versao, gerado, arquivos. Each entry is an object or a three-element
  // array, and the two forms may be mixed.
  conferir({
      {"objeto", base, ""},
      {"lista de quatro com entradas em lista", R"([1,7,"teste",[)" + arr + "]]", ""},
      {"lista de quatro com entradas em objeto", R"([1,7,"teste",[)" + index_ok + "]]", ""},
      {"formas misturadas", lista_com(arr + "," + entrada("a")), ""},
      {"chaves em outra ordem", R"({"arquivos":[)" + index_ok + R"(],"gerado":"","versao":0,"formato":1})", ""},
      {"outras chaves ignoradas, repetidas",
       "{" + outra_chave + R"("formato":1,"versao":7,"gerado":"","arquivos":[{)" + outra_chave +
           R"("tamanho":1,"sha256":")" + h64 + R"(","caminho":"index.html"}]})",
       ""},
      {"espaço JSON em volta", " \t\r\n" + base + "\n\r\t ", ""},
      {"escapes decodificados antes das regras",
       R"({"\u0066ormato":1,"versao":7,"gerado":"\"\\\/\n","arquivos":[{"caminho":"index\u002ehtml","sha256":")" + h64 +
           R"(","tamanho":1}]})",
       ""},
      {"versao máxima", R"({"formato":1,"versao":4294967295,"gerado":"","arquivos":[)" + index_ok + "]}", ""},
      {"lista de cinco", R"([1,7,"teste",[)" + arr + "],0]", ilegivel},
      {"lista de três", R"([1,7,[)" + arr + "]]", ilegivel},
      {"entrada com dois elementos", R"([1,7,"g",[["index.html",")" + h64 + R"("]]])", ilegivel},
      {"entrada com quatro elementos", R"([1,7,"g",[["index.html",")" + h64 + R"(",1,1]]])", ilegivel},
      {"entrada em texto", lista_com(R"("index.html")"), ilegivel},
      {"arquivos em objeto", R"({"formato":1,"versao":7,"gerado":"","arquivos":{}})", ilegivel},
      {"arquivos nulo", R"({"formato":1,"versao":7,"gerado":"","arquivos":null})", ilegivel},
      {"documento em texto", R"("{}")", ilegivel},
      {"documento número", "1", ilegivel},
  });
}

TEST(VerificarLista, DocumentoIlegivel) {
  // The object body without "formato", so cases can put a wrong or misspelt format key in front of
  // it.
  const std::string corpo = R"("versao":7,"gerado":"teste","arquivos":[)" + index_ok + "]";
  // Only JSON white space may surround the value; form feed, BOM and NUL do not count. Keys are
  // case-sensitive, and each known key must appear once with its own type.
  conferir({
      {"não é JSON", "isto não é json", ilegivel},
      {"vazio", "", ilegivel},
      {"texto depois da chave", base + "x", ilegivel},
      {"segundo valor depois", base + " {}", ilegivel},
      {"BOM antes", "\xef\xbb\xbf" + base, ilegivel},
      {"form feed antes (não é espaço JSON)", "\f" + base, ilegivel},
      {"NUL depois", base + std::string(1, '\0'), ilegivel},
      {"sem gerado", R"({"formato":1,"versao":7,"arquivos":[)" + index_ok + "]}", ilegivel},
      {"versao repetida", R"({"formato":1,"versao":7,)" + corpo + R"(,"versao":7})", ilegivel},
      {"Formato com maiúscula", R"({"Formato":1,)" + corpo + "}", ilegivel},
      {"caminho repetido na entrada",
       lista_com(R"({"caminho":"index.html","caminho":"index.html","sha256":")" + h64 + R"(","tamanho":1})"), ilegivel},
      {"entrada sem tamanho", lista_com(R"({"caminho":"index.html","sha256":")" + h64 + R"("})"), ilegivel},
      {"valor malformado numa outra chave", R"({"x":[1,],"formato":1,)" + corpo + "}", ilegivel},
      {"UTF-8 inválido em gerado", R"({"formato":1,"versao":7,"gerado":"\xff","arquivos":[)" + index_ok + "]}",
       ilegivel},
      {"surrogate sozinho em gerado", R"({"formato":1,"versao":7,"gerado":"\ud800","arquivos":[)" + index_ok + "]}",
       ilegivel},
      {"gerado número", R"({"formato":1,"versao":7,"gerado":1,"arquivos":[)" + index_ok + "]}", ilegivel},
      {"caminho número", lista_com(R"({"caminho":1,"sha256":")" + h64 + R"(","tamanho":1})"), ilegivel},
      {"sha256 nulo", lista_com(R"({"caminho":"index.html","sha256":null,"tamanho":1})"), ilegivel},
  });
}

// The value of another key may be any well-formed JSON, also what no machine type holds; a
// malformed one makes the list unreadable wherever it stands. `valor` is put under another key at
// the top and in the entry.
TEST(VerificarLista, ValorDeOutraChave) {
  const auto no_topo = [](const std::string& valor) {
    return R"({"formato":1,"x":)" + valor + R"(,"versao":7,"gerado":"","arquivos":[)" + index_ok + "]}";
  };
  const auto na_entrada = [](const std::string& valor) {
    return lista_com(R"({"caminho":"index.html","x":)" + valor + R"(,"sha256":")" + h64 + R"(","tamanho":1})");
  };
  // aninhado(n) gives n nested empty arrays, for example aninhado(2) = "[[]]".
  const auto aninhado = [](int niveis) { return std::string(niveis, '[') + std::string(niveis, ']'); };
  struct CasoValor {
    const char* nome;
    std::string valor;
    bool aceito;
  };
  // Under an unknown key, numbers beyond any machine type and lone surrogates are accepted, though
  // gerado and caminho refuse lone surrogates. Only the JSON grammar itself is enforced here.
  const CasoValor casos[] = {
      {"1e400", "1e400", true},
      {"-1e400", "-1e400", true},
      {"2^64", "18446744073709551616", true},
      {"-2^63 - 1", "-9223372036854775809", true},
      {"1e-400", "1e-400", true},
      {"400 dígitos", std::string(400, '9'), true},
      {"surrogate sozinho", R"("\ud800")", true},
      {"surrogate baixo sozinho, e um par", R"("\udc00\ud83d\ude00")", true},
      {"todos os escapes", R"("\"\\\/\b\f\n\r\t\u00E9")", true},
      {"dentro de listas e objetos", R"([1e400,{"\ud800":{"y":[18446744073709551616,"\udfff"]}}])", true},
      {"chave com surrogate sozinho", R"({"\ud800":1})", true},
      {"literais", "[true,false,null,0,-0,0.5,1E+2,1e-2,\"\"]", true},
      {"objeto e lista vazios", "[{},[]]", true},
      {"espaço em volta", " \t\n[ 1e400 , \"\\ud800\" ]\r\n ", true},
      {"tru", "tru", false},
      {"nulll", "nulll", false},
      {"True", "True", false},
      {"1e", "1e", false},
      {"01", "01", false},
      {"1.", "1.", false},
      {"-", "-", false},
      {"+1", "+1", false},
      {".5", ".5", false},
      {"1e+", "1e+", false},
      {"0x10", "0x10", false},
      {"Infinity", "Infinity", false},
      {"NaN", "NaN", false},
      {"escape \\x", R"("\x")", false},
      {"escape \\u curto", R"("\u12")", false},
      {"escape \\u com não hexadecimal", R"("\u12g4")", false},
      {"escape \\U", R"("\U0041")", false},
      {"tabulação crua num texto", "\"a\tb\"", false},
      {"UTF-8 inválido num texto", "\"\xff\"", false},
      {"UTF-8 de surrogate num texto", "\"\xed\xa0\x80\"", false},
      {"chave com escape \\x", R"({"\x":1})", false},
      {"chave sem valor", R"({"a"})", false},
      {"vírgula sobrando", "[1,]", false},
      {"dois valores sem vírgula", "[1 2]", false},
      {"lista sem fechar", "[1", false},
      {"malformado no fundo", "[[[[tru]]]]", false},
      {"texto seguido de letra", R"(["a"b])", false},
      {"dois-pontos numa lista", R"([1,"a":null])", false},
      {"texto como chave numa lista", R"([1,"a":null}])", false},
      {"dois-pontos depois do valor", R"("a":1)", false},
  };
  for (const CasoValor& c : casos) {
    // Each value is tried both under the top object and inside the entry, since both must follow
    // the same rule.
    for (const std::string& lista : {no_topo(c.valor), na_entrada(c.valor)}) {
      EXPECT_EQ(erro_de(lista), c.aceito ? "" : ilegivel) << c.nome << "\n" << lista;
    }
  }
  // 1,024 levels counting the document's own are the most, at the top (under level 1) and in an
  // entry (under level 3).
  EXPECT_EQ(erro_de(no_topo(aninhado(1023))), "");
  // The top object is level 1, so 1023 arrays fill levels 2 to 1024, and 1024 arrays reach 1025.
  EXPECT_EQ(erro_de(no_topo(aninhado(1024))), ilegivel);
  // Inside an entry, the levels are the document object (1), the arquivos array (2) and the entry
  // object (3). 1021 arrays then fill levels 4 to 1024.
  EXPECT_EQ(erro_de(na_entrada(aninhado(1021))), "");
  EXPECT_EQ(erro_de(na_entrada(aninhado(1022))), ilegivel);
  std::string objetos = "1";  // the same with objects
  // 1023 objects wrapping 1 fill levels 2 to 1024. Wrapping them once more in "[" gives 1025,
  // which is refused.
  for (int i = 0; i < 1023; ++i) objetos = R"({"a":)" + objetos + "}";
  EXPECT_EQ(erro_de(no_topo(objetos)), "");
  EXPECT_EQ(erro_de(no_topo("[" + objetos + "]")), ilegivel);
  // The known keys keep their rules.
  conferir({
      {"tamanho 1e400", lista_com(entrada("index.html", h64, "1e400")), ilegivel},
      {"formato 2^64", lista_com(index_ok, "18446744073709551616"), ilegivel},
      {"tamanho -0 é zero", lista_com(entrada("index.html", h64, "-0")), ""},
      {"tamanho 01", lista_com(entrada("index.html", h64, "01")), ilegivel},
      {"caminho com surrogate sozinho", lista_com(index_ok + "," + entrada(R"(\udc00)")), ilegivel},
      {"escape \\x em gerado", R"({"formato":1,"versao":7,"gerado":"\x","arquivos":[)" + index_ok + "]}", ilegivel},
      {"chave conhecida escrita com escape, repetida",
       R"({"formato":1,"versao":7,"gerado":"","\u0067erado":"","arquivos":[)" + index_ok + "]}", ilegivel},
  });
}

TEST(VerificarLista, NumerosInteirosNoIntervalo) {
  const auto com_formato = [](const std::string& f) { return lista_com(index_ok, f); };
  const auto com_tamanho = [](const std::string& t) { return lista_com(entrada("index.html", h64, t)); };
  // formato and versao must be plain integers from 0 to 4294967295; anything else is unreadable. A
  // readable format other than 1 fails afterwards with its own text.
  conferir({
      {"formato 1.0", com_formato("1.0"), ilegivel},
      {"formato 1e0", com_formato("1e0"), ilegivel},
      {"formato \"1\"", com_formato("\"1\""), ilegivel},
      {"formato 4294967297", com_formato("4294967297"), ilegivel},
      {"formato -1", com_formato("-1"), ilegivel},
      {"formato null", com_formato("null"), ilegivel},
      {"formato true", com_formato("true"), ilegivel},
      {"formato 2", com_formato("2"), formato},
      {"formato 0", com_formato("0"), formato},
      {"formato 4294967295", com_formato("4294967295"), formato},
      {"versao 4294967296", R"({"formato":1,"versao":4294967296,"gerado":"","arquivos":[)" + index_ok + "]}", ilegivel},
      {"tamanho 0", com_tamanho("0"), ""},
      {"tamanho 64 MiB", com_tamanho("67108864"), ""},
      {"tamanho 64 MiB + 1", com_tamanho("67108865"), item("index.html")},
      {"tamanho 2^64 - 1 (lido, grande demais)", com_tamanho("18446744073709551615"), item("index.html")},
      {"tamanho 2^64", com_tamanho("18446744073709551616"), ilegivel},
      {"tamanho -1", com_tamanho("-1"), ilegivel},
      {"tamanho 1.5", com_tamanho("1.5"), ilegivel},
      {"tamanho 1E3", com_tamanho("1E3"), ilegivel},
      {"tamanho \"1\"", com_tamanho("\"1\""), ilegivel},
  });
}

TEST(VerificarLista, RegrasDasEntradas) {
  const auto sete_de_64 = [](const std::string& prefixo) {  // 7 x 64 MiB; with one more, 512 MiB
    std::string s;
    for (int i = 0; i < 7; ++i) s += entrada(prefixo + std::to_string(i), h64, "67108864") + ",";
    return s;
  };
  // Seven entries of 64 MiB are 448 MiB. With a 64 MiB index.html they total exactly 512 MiB, the
  // largest accepted list, and one more byte makes the list invalid.
  const std::string sete = sete_de_64("f");
  // Each entry needs a sha256 of 64 lowercase hex digits and a non-empty relative path without
  // "..". Duplicate paths are reported at the second one. The first bad entry is reported before
  // the total or index.html rules. index.html must sit at the root with exactly that case.
  conferir({
      {"sha256 em maiúsculas", lista_com(index_ok + "," + entrada("a.png", std::string(64, 'A'))), item("a.png")},
      {"sha256 de 63", lista_com(index_ok + "," + entrada("a.png", std::string(63, 'a'))), item("a.png")},
      {"sha256 de 65", lista_com(index_ok + "," + entrada("a.png", std::string(65, 'a'))), item("a.png")},
      {"sha256 com 'g'", lista_com(index_ok + "," + entrada("a.png", std::string(63, 'a') + "g")), item("a.png")},
      {"caminho com barra inicial", lista_com(entrada("/index.html")), item("/index.html")},
      {"caminho vazio", lista_com(index_ok + "," + entrada("")), item("")},
      {"caminho com '..'", lista_com(index_ok + "," + entrada("a/../b")), item("a/../b")},
      {"caminho nomeado como decodificado", lista_com(index_ok + "," + entrada(R"(a\"b\u00e9)")), item("a\"b\u00e9")},
      {"mesmo sha256 em dois caminhos", lista_com(index_ok + "," + entrada("copia.html")), ""},
      {"caminho repetido: acusa a segunda",
       lista_com(index_ok + "," + entrada("a", h64, "1") + "," + entrada("a", std::string(64, 'b'), "2")), item("a")},
      {"entrada ruim antes da repetida", lista_com(index_ok + "," + entrada("b/") + "," + entrada("index.html")),
       item("b/")},
      {"total de 512 MiB", lista_com(sete + entrada("index.html", h64, "67108864")), ""},
      {"total de 512 MiB + 1", lista_com(sete + entrada("index.html", h64, "67108864") + "," + entrada("um")),
       invalida},
      {"entrada ruim e total demais", lista_com(sete + sete_de_64("g") + index_ok + "," + entrada("~")), item("~")},
      {"sem index.html: só em subpasta", lista_com(entrada("jogo/index.html")), invalida},
      {"sem index.html: Index.html", lista_com(entrada("Index.html")), invalida},
      {"arquivos vazio", lista_com(""), invalida},
  });
}

TEST(VerificarLista, OrdemDasVerificacoes) {
  // The checks run in order: readability, then format, then the entry and list rules. A format-2
  // list therefore never reports its bad entries or its missing index.html.
  conferir({
      {"formato 2 sem gerado", R"({"formato":2,"versao":7,"arquivos":[]})", ilegivel},
      {"formato 2 com entradas ruins", lista_com(entrada("/x", "X"), "2"), formato},
      {"formato 2 sem index.html", lista_com("", "2"), formato},
  });
  // Empty bytes under their own good signature reach the reader, even as a view of nothing.
  EXPECT_EQ(erro(jogo::verificar_lista(std::string_view(), assinar::assinar(chave(), ""))), ilegivel);
  // An unsigned text never reaches the reader.
  EXPECT_EQ(erro(jogo::verificar_lista("isto não é json", assinar::assinar(chave(), base))), nao_confere);
}

TEST(LerManifesto, DizOQueEsperava) {
  // Unreadable texts name what was expected: esperado_manifesto for the document shape and
  // esperado_arquivo for an entry.
  auto r = jogo::ler_manifesto(R"([1,2,"g"])");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find(jogo::esperado_manifesto()), std::string::npos) << r.error();
  r = jogo::ler_manifesto(R"([1,2,"g",[["index.html"]]])");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find(jogo::esperado_arquivo()), std::string::npos) << r.error();
  EXPECT_EQ(jogo::erro_lista_ilegivel().message, ilegivel);
}

TEST(Assinador, PublicaUmaPastaVerificavel) {
  namespace fs = std::filesystem;
  // The process id keeps parallel runs apart, and remove_all clears what an earlier run left.
  const fs::path raiz = fs::temp_directory_path() / ("teste_lista_" + std::to_string(::getpid()));
  fs::remove_all(raiz);
  fs::create_directories(raiz / "jogo/img");
  ASSERT_TRUE(assinar::escrever_arquivo(raiz / "jogo/index.html", "<p>oi</p>"));
  ASSERT_TRUE(assinar::escrever_arquivo(raiz / "jogo/img/a.png", "png"));
  ASSERT_TRUE(assinar::escrever_arquivo(raiz / "jogo/B.html", "<p>oi</p>"));
  // publicar writes manifest.json and manifest.sig, and stores each file under pub/arquivos named
  // by its sha256. The loop below checks each stored file's digest and size.
  ASSERT_TRUE(assinar::publicar(chave(), raiz / "jogo", 9, "g", raiz / "pub"));

  auto lista = assinar::ler_arquivo(raiz / "pub/manifest.json");
  auto sig = assinar::ler_arquivo(raiz / "pub/manifest.sig");
  ASSERT_TRUE(lista && sig);
  auto m = jogo::verificar_lista(*lista, *sig);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->versao, 9u);
  std::vector<std::string> caminhos;
  for (const auto& a : m->arquivos) {
    caminhos.push_back(a.caminho);
    auto bytes = assinar::ler_arquivo(raiz / "pub/arquivos" / a.sha256);
    ASSERT_TRUE(bytes) << a.caminho;
    EXPECT_EQ(jogo::sha256_hex(*bytes), a.sha256);
    EXPECT_EQ(bytes->size(), a.tamanho);
  }
  // Paths come out in byte order, so "B.html" (0x42) precedes "img/a.png" and "index.html".
  EXPECT_EQ(caminhos, (std::vector<std::string>{"B.html", "img/a.png", "index.html"}));

  fs::remove(raiz / "jogo/index.html");
  // Without a root index.html, publicar fails instead of writing a list that verificar_lista would
  // refuse.
  EXPECT_FALSE(assinar::publicar(chave(), raiz / "jogo", 9, "g", raiz / "pub2"));
  fs::remove_all(raiz);
}
