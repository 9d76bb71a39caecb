// verificar_lista on arbitrary input. The first byte picks what is fuzzed:
//   0: the rest is a list, signed here with the development key, so the reader and the list rules
//      see every input;
//   1: the rest is "<signature text>\0<list>", checked as given;
//   2: the rest is "<key text>\0<list>", the list signed here.
// Beyond the sanitizers, every answer must be one of the list's error texts or a Manifesto that
// keeps the list's invariants, and a list that simdjson's DOM parser finds malformed must be
// unreadable.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

#include <simdjson.h>

#include "assinatura.hpp"
#include "jogo/caminho.hpp"
#include "jogo/lista.hpp"

namespace {

const assinar::Chave* chave = nullptr;
std::string publica;

void exigir(bool ok) {
  if (!ok) std::abort();
}

void conferir(std::string_view lista, const jogo::Resultado<jogo::Manifesto>& r) {
  if (!r) {
    const std::string& e = r.error();
    static const std::unordered_set<std::string> textos = {
        "chave pública inválida",     "assinatura inválida",           "a assinatura da lista de arquivos não confere",
        "lista de arquivos ilegível", "formato de lista desconhecido", "lista de arquivos inválida"};
    const std::string_view item = "item inválido na lista: ";
    exigir(textos.count(e) == 1 || e.starts_with(item));
    if (e.starts_with(item) || e == "formato de lista desconhecido" || e == "lista de arquivos inválida") {
      exigir(static_cast<bool>(jogo::ler_manifesto(lista)));
    }
    return;
  }
  const jogo::Manifesto& m = *r;
  exigir(m.formato == 1 && jogo::tem_index_html(m.arquivos));
  std::unordered_set<std::string> vistos;
  std::uint64_t total = 0;
  for (const jogo::Arquivo& a : m.arquivos) {
    exigir(jogo::caminho_valido(a.caminho) && a.sha256.size() == 64 && a.tamanho <= jogo::tamanho_maximo_arquivo);
    exigir(a.sha256.find_first_not_of("0123456789abcdef") == std::string::npos);
    exigir(vistos.insert(a.caminho).second);
    total += a.tamanho;
  }
  exigir(total <= jogo::tamanho_maximo_lista);
}

// simdjson's DOM parser is a strict RFC 8259 parser that also refuses some well-formed texts:
// numbers beyond its ranges, strings whose escapes name a lone surrogate, nesting deeper than its
// limit. A text it refuses for any other reason is malformed, and no reading may accept it.
void conferir_malformado(std::string_view lista) {
  static simdjson::dom::parser dom;
  switch (dom.parse(lista.data(), lista.size()).error()) {
    case simdjson::SUCCESS:
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE:
    case simdjson::STRING_ERROR:
    case simdjson::DEPTH_ERROR: return;
    default: exigir(!jogo::ler_manifesto(lista));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const assinar::Chave c = assinar::chave_de_teste(TORVANEL_FONTE);
  chave = &c;
  publica = assinar::chave_publica(c);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
  if (n == 0) return 0;
  const std::string_view resto(reinterpret_cast<const char*>(dados) + 1, n - 1);
  const std::size_t nul = resto.find('\0');
  const std::string_view antes = resto.substr(0, nul == std::string_view::npos ? resto.size() : nul);
  const std::string_view depois = nul == std::string_view::npos ? std::string_view() : resto.substr(nul + 1);
  switch (dados[0] % 3) {
    case 0:
      conferir(resto, jogo::verificar_lista(resto, assinar::assinar(*chave, resto), publica));
      conferir_malformado(resto);
      break;
    case 1: conferir(depois, jogo::verificar_lista(depois, antes, publica)); break;
    default: conferir(depois, jogo::verificar_lista(depois, assinar::assinar(*chave, depois), antes)); break;
  }
  return 0;
}
