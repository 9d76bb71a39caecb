#include "jogo/lista.hpp"

#include <openssl/bn.h>
#include <simdjson.h>
#include <sodium.h>

#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "jogo/base64.hpp"
#include "jogo/caminho.hpp"
#include "shell/core/base64.hpp"
#include "shell/core/fatal.hpp"
#include "shell/core/sodium.hpp"

#ifndef TORVANEL_CHAVE_LISTA
#error "TORVANEL_CHAVE_LISTA (the list-signing public key) must be defined by the build"
#endif

namespace jogo {
namespace {

namespace od = simdjson::ondemand;

// A reading failure: the reader's own message, which never leaves verificar_lista. Empty: no failure.
using Falha = std::optional<std::string>;

struct LiberaBnCtx {
  void operator()(BN_CTX* c) const {
    BN_CTX_end(c);
    BN_CTX_free(c);
  }
};

// Whether 32 bytes are the encoding of a point of the Ed25519 curve as RFC 8032 (5.1.3) decodes
// it: y below p, x^2 = (y^2 - 1) / (d y^2 + 1) a square mod p, and no "negative" zero x.
// Any point counts, small order or not; verification rejects those later.
bool ponto_da_curva(const std::uint8_t codigo[32]) {
  std::uint8_t y_le[32];
  std::memcpy(y_le, codigo, 32);
  const bool x_impar = (y_le[31] & 0x80) != 0;
  y_le[31] &= 0x7F;

  std::unique_ptr<BN_CTX, LiberaBnCtx> ctx(BN_CTX_new());
  if (!ctx) shell::fatal("sem memória");
  BN_CTX_start(ctx.get());
  BIGNUM* p = BN_CTX_get(ctx.get());
  BIGNUM* d = BN_CTX_get(ctx.get());
  BIGNUM* y = BN_CTX_get(ctx.get());
  BIGNUM* u = BN_CTX_get(ctx.get());
  BIGNUM* v = BN_CTX_get(ctx.get());
  BIGNUM* t = BN_CTX_get(ctx.get());
  BIGNUM* um = BN_CTX_get(ctx.get());
  if (um == nullptr) shell::fatal("sem memória");
  bool ok =
      BN_set_bit(p, 255) == 1 && BN_sub_word(p, 19) == 1 && BN_one(um) == 1 && BN_lebin2bn(y_le, 32, y) != nullptr;
  if (!ok) shell::fatal("sem memória");
  if (BN_cmp(y, p) >= 0) return false;
  // d = -121665 / 121666 (mod p)
  ok = BN_set_word(t, 121666) == 1 && BN_mod_inverse(d, t, p, ctx.get()) != nullptr && BN_mul_word(d, 121665) == 1 &&
       BN_nnmod(d, d, p, ctx.get()) == 1 && BN_sub(d, p, d) == 1 && BN_mod_sqr(t, y, p, ctx.get()) == 1 &&  // y^2
       BN_mod_sub(u, t, um, p, ctx.get()) == 1 &&                                                           // y^2 - 1
       BN_mod_mul(v, d, t, p, ctx.get()) == 1 && BN_mod_add(v, v, um, p, ctx.get()) == 1;  // d y^2 + 1, never 0 mod p
  if (!ok) shell::fatal("sem memória");
  if (BN_mod_inverse(v, v, p, ctx.get()) == nullptr) return false;
  if (BN_mod_mul(t, u, v, p, ctx.get()) != 1) shell::fatal("sem memória");  // x^2
  if (BN_is_zero(t)) return !x_impar;
  // Euler's criterion: x^2 is a square iff (x^2)^((p-1)/2) = 1.
  if (BN_copy(u, p) == nullptr || BN_sub_word(u, 1) != 1 || BN_rshift1(u, u) != 1 ||
      BN_mod_exp(t, t, u, p, ctx.get()) != 1)
    shell::fatal("sem memória");
  return BN_is_one(t) == 1;
}

// The document is read with simdjson's On-Demand API: its first pass checks the whole text's
// UTF-8, its strings' raw characters and the place of every bracket, brace, comma and colon; each
// value is then parsed when it is read. The known keys' values are read with their own rules. The
// value of another key is walked token by token and every token is checked against the JSON grammar
// only, never converted: a number beyond every machine range, or a string whose escape names a lone
// surrogate, is well-formed JSON there, and a malformed one is not.

// Nesting limit for every value, skipped ones included (the outermost array or object is level 1).
constexpr std::size_t profundidade_maxima = 1024;

Falha falha_json(simdjson::error_code erro) { return std::string(simdjson::error_message(erro)); }

bool espaco_json(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool digito(char c) noexcept { return c >= '0' && c <= '9'; }

bool digito_hex(char c) noexcept { return digito(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// simdjson gives a scalar's text up to the next structural character, white space included.
std::string_view sem_espaco_final(std::string_view s) noexcept {
  while (!s.empty() && espaco_json(s.back())) s.remove_suffix(1);
  return s;
}

// One JSON string, quotes included: no raw control character, only the escapes of the grammar.
// What an escape encodes is not looked at (a lone surrogate is well-formed).
bool texto_bem_formado(std::string_view s) noexcept {
  if (s.size() < 2 || s.front() != '"') return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') return i == s.size() - 1;
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c != '\\') continue;
    if (++i == s.size()) return false;
    switch (s[i]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't': break;
      case 'u':
        if (s.size() - i <= 4) return false;
        for (std::size_t k = 1; k <= 4; ++k) {
          if (!digito_hex(s[i + k])) return false;
        }
        i += 4;
        break;
      default: return false;
    }
  }
  return false;
}

// One JSON number: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?, of any size.
bool numero_bem_formado(std::string_view s) noexcept {
  std::size_t i = 0;
  const auto digitos = [&] {
    const std::size_t inicio = i;
    while (i < s.size() && digito(s[i])) ++i;
    return i > inicio;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digitos()) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digitos()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digitos()) return false;
  }
  return i == s.size();
}

// The text of a field's key between its quotes, as written. The first pass has found the closing
// quote, so the scan ends inside the document.
std::string_view chave_escrita(od::field& campo) noexcept {
  const char* inicio = campo.key().raw();
  std::size_t n = 0;
  while (inicio[n] != '"') n += inicio[n] == '\\' ? 2 : 1;
  return {inicio, n};
}

Falha pular_valor(od::value valor, std::size_t profundidade);

// The position of a field's key in `nomes`, or nomes.size() for another key. Keys are compared
// after their escapes are decoded; a key whose escapes decode to no text (a lone surrogate) can only
// be another key.
template <std::size_t N>
Falha indice_da_chave(od::field& campo, const std::array<std::string_view, N>& nomes, std::size_t& indice) {
  std::string_view chave = chave_escrita(campo);
  indice = N;
  if (chave.find('\\') != std::string_view::npos) {
    if (!texto_bem_formado({chave.data() - 1, chave.size() + 2})) return "chave malformada";
    if (campo.unescaped_key().get(chave)) return {};
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (nomes[i] == chave) {
      indice = i;
      break;
    }
  }
  return {};
}

// A value that is only skipped: every token is checked, nothing is converted.
Falha pular_valor(od::value valor, std::size_t profundidade) {
  od::json_type tipo;
  if (const auto erro = valor.type().get(tipo)) return falha_json(erro);
  switch (tipo) {
    case od::json_type::object: {
      if (profundidade > profundidade_maxima) return "aninhamento além de 1024 níveis";
      od::object objeto;
      if (const auto erro = valor.get_object().get(objeto)) return falha_json(erro);
      for (auto resultado : objeto) {
        od::field campo;
        if (const auto erro = std::move(resultado).get(campo)) return falha_json(erro);
        const std::string_view chave = chave_escrita(campo);
        if (!texto_bem_formado({chave.data() - 1, chave.size() + 2})) return "chave malformada";
        if (Falha f = pular_valor(campo.value(), profundidade + 1)) return f;
      }
      return {};
    }
    case od::json_type::array: {
      if (profundidade > profundidade_maxima) return "aninhamento além de 1024 níveis";
      od::array lista;
      if (const auto erro = valor.get_array().get(lista)) return falha_json(erro);
      for (auto resultado : lista) {
        od::value item;
        if (const auto erro = std::move(resultado).get(item)) return falha_json(erro);
        if (Falha f = pular_valor(item, profundidade + 1)) return f;
      }
      return {};
    }
    case od::json_type::string: {
      if (!texto_bem_formado(sem_espaco_final(valor.raw_json_token()))) return "texto malformado";
      // Taken, not left to simdjson's skipping: that would read a string followed by ':' as a key.
      od::raw_json_string tomado;
      if (const auto erro = valor.get_raw_json_string().get(tomado)) return falha_json(erro);
      return {};
    }
    case od::json_type::number:
      if (!numero_bem_formado(sem_espaco_final(valor.raw_json_token()))) return "número malformado";
      return {};
    case od::json_type::boolean: {
      const std::string_view t = sem_espaco_final(valor.raw_json_token());
      if (t != "true" && t != "false") return "valor malformado";
      return {};
    }
    case od::json_type::null:
      if (sem_espaco_final(valor.raw_json_token()) != "null") return "valor malformado";
      return {};
  }
  return "valor malformado";
}

// Unsigned integers only: no fraction, no exponent, no sign. "-0" is the integer zero.
bool ler_inteiro(od::value e, std::uint64_t maximo, std::uint64_t& valor) {
  std::uint64_t v = 0;
  if (e.get_uint64().get(v)) {
    std::int64_t zero = 1;
    if (e.get_int64().get(zero) || zero != 0) return false;
    v = 0;
  }
  if (v > maximo) return false;
  valor = v;
  return true;
}

Falha ler_u32(od::value e, std::uint32_t& valor) {
  std::uint64_t v = 0;
  if (!ler_inteiro(e, std::numeric_limits<std::uint32_t>::max(), v)) return "esperado um inteiro de 0 a 4294967295";
  valor = static_cast<std::uint32_t>(v);
  return {};
}

Falha ler_u64(od::value e, std::uint64_t& valor) {
  if (!ler_inteiro(e, std::numeric_limits<std::uint64_t>::max(), valor))
    return "esperado um inteiro de 0 a 18446744073709551615";
  return {};
}

Falha ler_texto(od::value e, std::string& valor) {
  std::string_view s;
  if (e.get_string().get(s)) return "esperado um texto";
  valor.assign(s);  // escapes decoded (a lone surrogate fails), UTF-8 checked by the first pass
  return {};
}

// One record written either as an object with the keys `nomes` (any order, each exactly once,
// other keys skipped) or as an array of exactly N elements in that order. `ler_campo(i, valor)`
// reads field i. `profundidade`: the record's own nesting level. `Valor`: the document at the top,
// a value below it. Both forms belong to the list format: a producer may write a large list as
// arrays, without repeating the key names in every entry, and may mix the two forms.
template <std::size_t N, class Valor, class LerCampo>
Falha ler_registro(Valor& e, std::size_t profundidade, const std::array<std::string_view, N>& nomes,
                   std::string_view esperado, LerCampo&& ler_campo) {
  od::json_type tipo;
  if (e.type().get(tipo)) return "tipo errado: esperado " + std::string(esperado);
  const auto contagem = [&] { return "esperados " + std::to_string(N) + " elementos: " + std::string(esperado); };
  if (tipo == od::json_type::array) {
    od::array a;
    if (const auto erro = e.get_array().get(a)) return falha_json(erro);
    std::size_t i = 0;
    for (auto resultado : a) {
      od::value valor;
      if (const auto erro = std::move(resultado).get(valor)) return falha_json(erro);
      if (i == N) return contagem();
      if (Falha f = ler_campo(i, valor)) return "elemento " + std::to_string(i) + ": " + *f;
      ++i;
    }
    if (i != N) return contagem();
    return {};
  }
  od::object o;
  if (tipo != od::json_type::object || e.get_object().get(o)) return "tipo errado: esperado " + std::string(esperado);
  std::array<bool, N> visto{};
  for (auto resultado : o) {
    od::field campo;
    if (const auto erro = std::move(resultado).get(campo)) return falha_json(erro);
    std::size_t i = N;
    if (Falha f = indice_da_chave(campo, nomes, i)) return f;
    if (i == N) {
      if (Falha f = pular_valor(campo.value(), profundidade + 1)) return f;
      continue;
    }
    if (visto[i]) return "chave repetida: " + std::string(nomes[i]);
    visto[i] = true;
    if (Falha f = ler_campo(i, campo.value())) return std::string(nomes[i]) + ": " + *f;
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (!visto[i]) return "falta a chave " + std::string(nomes[i]) + ": " + std::string(esperado);
  }
  return {};
}

constexpr std::array<std::string_view, 3> campos_arquivo{"caminho", "sha256", "tamanho"};
constexpr std::array<std::string_view, 4> campos_manifesto{"formato", "versao", "gerado", "arquivos"};

// Nesting levels: the document 1, `arquivos` 2, each Arquivo 3.
Falha ler_entrada(od::value e, Arquivo& a) {
  return ler_registro(e, 3, campos_arquivo, esperado_arquivo(), [&a](std::size_t i, od::value v) -> Falha {
    switch (i) {
      case 0: return ler_texto(v, a.caminho);
      case 1: return ler_texto(v, a.sha256);
      default: return ler_u64(v, a.tamanho);
    }
  });
}

// The value of `arquivos`: a JSON array of Arquivo, in document order.
Falha ler_arquivos(od::value e, std::vector<Arquivo>& arquivos) {
  od::array a;
  if (e.get_array().get(a)) return "esperada uma lista de " + std::string(esperado_arquivo());
  for (auto resultado : a) {
    od::value item;
    if (const auto erro = std::move(resultado).get(item)) return falha_json(erro);
    Arquivo arq;
    if (Falha f = ler_entrada(item, arq)) return "arquivo " + std::to_string(arquivos.size()) + ": " + *f;
    arquivos.push_back(std::move(arq));
  }
  return {};
}

// Lower-case hexadecimal digits, as a table: digests are random, so a branch per character
// would be mispredicted half the time on the hot path.
constexpr std::array<bool, 256> tabela_hex = [] {
  std::array<bool, 256> t{};
  for (char c : std::string_view("0123456789abcdef")) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

// The entry rules of one Arquivo, apart from uniqueness.
bool arquivo_valido(const Arquivo& a) noexcept {
  if (!caminho_valido(a.caminho)) return false;
  if (a.sha256.size() != 64) return false;
  bool hex = true;
  for (const char c : a.sha256) hex &= tabela_hex[static_cast<unsigned char>(c)];
  return hex && a.tamanho <= tamanho_maximo_arquivo;
}

// The paths seen so far in one call: an open-addressing set of entry numbers (+1; 0 = empty)
// into the call's own Manifesto. Its table is the thread's and only reused for its memory: it is
// cleared at the start of every call. Allocating and freeing it per call makes glibc consolidate
// its free lists (at 64 KiB and above), which then slows every small allocation of the next call.
class CaminhosVistos {
 public:
  explicit CaminhosVistos(const std::vector<Arquivo>& arquivos) : arquivos_(arquivos) {
    std::size_t capacidade = 16;
    while (capacidade < 2 * arquivos.size()) capacidade *= 2;
    casas().assign(capacidade, 0);
    mascara_ = capacidade - 1;
  }

  // Adds entry `n`; false when an earlier entry has the same caminho (byte comparison).
  bool inserir(std::size_t n) {
    std::vector<std::uint32_t>& t = casas();
    const std::string_view caminho = arquivos_[n].caminho;
    for (std::size_t i = std::hash<std::string_view>{}(caminho)&mascara_;; i = (i + 1) & mascara_) {
      if (t[i] == 0) {
        t[i] = static_cast<std::uint32_t>(n + 1);  // a document below 4 GiB has fewer entries
        return true;
      }
      if (arquivos_[t[i] - 1].caminho == caminho) return false;
    }
  }

 private:
  static std::vector<std::uint32_t>& casas() {
    thread_local std::vector<std::uint32_t> t;
    return t;
  }
  const std::vector<Arquivo>& arquivos_;
  std::size_t mascara_ = 0;
};

}  // namespace

std::string_view esperado_manifesto() noexcept { return "struct Manifesto (objeto, ou lista de 4 elementos)"; }
std::string_view esperado_arquivo() noexcept { return "struct Arquivo (objeto, ou lista de 3 elementos)"; }

Error erro_lista_ilegivel() { return error("lista de arquivos ilegível"); }

std::string_view chave_lista_embutida() noexcept { return TORVANEL_CHAVE_LISTA; }

bool tem_index_html(std::span<const Arquivo> arquivos) noexcept {
  for (const Arquivo& a : arquivos) {
    if (a.caminho == "index.html") return true;
  }
  return false;
}

Resultado<Manifesto> ler_manifesto(std::string_view lista_bytes) {
  // One parser and one padded copy of the bytes per thread, for their buffers only: nothing of a
  // document outlives the call (the Manifesto is copied out of it). Allocating the buffers per call
  // costs more than the reading itself once the allocator returns them to the system between calls.
  if (lista_bytes.empty()) return error("documento vazio");
  struct Leitor {
    od::parser parser;
    std::unique_ptr<char[]> bytes;
    std::size_t capacidade = 0;
  };
  thread_local Leitor leitor;
  const std::size_t n = lista_bytes.size();
  if (leitor.capacidade < n + simdjson::SIMDJSON_PADDING) {
    leitor.bytes.reset(new char[n + simdjson::SIMDJSON_PADDING]);
    leitor.capacidade = n + simdjson::SIMDJSON_PADDING;
  }
  std::memcpy(leitor.bytes.get(), lista_bytes.data(), n);
  std::memset(leitor.bytes.get() + n, 0, simdjson::SIMDJSON_PADDING);
  od::document documento;
  if (const auto erro = leitor.parser.iterate(leitor.bytes.get(), n, leitor.capacidade).get(documento)) {
    return error(simdjson::error_message(erro));
  }
  Manifesto m;
  const Falha f =
      ler_registro(documento, 1, campos_manifesto, esperado_manifesto(), [&m](std::size_t i, od::value v) -> Falha {
        switch (i) {
          case 0: return ler_u32(v, m.formato);
          case 1: return ler_u32(v, m.versao);
          case 2: return ler_texto(v, m.gerado);
          default: return ler_arquivos(v, m.arquivos);
        }
      });
  if (f) return error(*f);
  // Only JSON white space may follow the value.
  const char* resto = nullptr;
  if (documento.current_location().get(resto) == simdjson::SUCCESS) return error("texto depois do documento");
  return m;
}

Resultado<Manifesto> verificar_lista(std::string_view lista_bytes, std::string_view assinatura_texto) {
  return verificar_lista(lista_bytes, assinatura_texto, chave_lista_embutida());
}

Resultado<Manifesto> verificar_lista(std::string_view lista_bytes, std::string_view assinatura_texto,
                                     std::string_view chave_texto) {
  shell::sodium_ready();

  // The public key: canonical base64 of 32 bytes that encode a curve point.
  std::uint8_t chave[crypto_sign_PUBLICKEYBYTES];
  if (!shell::base64_decode_into(aparar_espacos(chave_texto), chave) || !ponto_da_curva(chave)) {
    return error("chave pública inválida");
  }

  // The signature: canonical base64 of 64 bytes.
  std::uint8_t assinatura[crypto_sign_BYTES];
  if (!shell::base64_decode_into(aparar_espacos(assinatura_texto), assinatura)) return error("assinatura inválida");

  // Strict Ed25519 over the exact bytes: libsodium rejects S >= L, small-order R and A and a
  // non-canonical A, and compares [S]B - [k]A with R without the cofactor.
  static constexpr unsigned char vazio = 0;
  const auto* m = lista_bytes.empty() ? &vazio : reinterpret_cast<const unsigned char*>(lista_bytes.data());
  if (crypto_sign_verify_detached(assinatura, m, lista_bytes.size(), chave) != 0) {
    return error("a assinatura da lista de arquivos não confere");
  }

  // Only signed bytes reach the reader; its own message is dropped.
  Resultado<Manifesto> lido = ler_manifesto(lista_bytes);
  if (!lido) return erro_lista_ilegivel();
  Manifesto manifesto = std::move(lido).value();

  // The format, before any entry rule.
  if (manifesto.formato != 1) return error("formato de lista desconhecido");

  // Entries in document order; the first bad one is named.
  CaminhosVistos vistos(manifesto.arquivos);
  std::uint64_t total = 0;  // each term is at most 64 MiB: no wrap
  for (std::size_t n = 0; n < manifesto.arquivos.size(); ++n) {
    const Arquivo& a = manifesto.arquivos[n];
    if (!arquivo_valido(a) || !vistos.inserir(n)) return error("item inválido na lista: " + a.caminho);
    total += a.tamanho;
  }

  // The total only once every entry has passed, then the start page.
  if (total > tamanho_maximo_lista) return error("lista de arquivos inválida");
  if (!tem_index_html(manifesto.arquivos)) return error("lista de arquivos inválida");

  return manifesto;
}

}  // namespace jogo
