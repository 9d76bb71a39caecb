/*
 * Parses an address string into an Endereco. After trimming, it reads the scheme and takes one of
 * four paths: resolution against a base, a special scheme (host, port and path rules), file:, or
 * any other scheme, which only gets a serialised text. Special addresses are built by
 * absoluto_especial or relativo, and both end in completar. completar percent-encodes the path,
 * query and fragment, resolves dot segments, decodes the user information and assembles `pedido`
 * and `texto`. For http and https, libcurl's URL parser must also accept the result.
 */
#include "jogo/endereco.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <idn2.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "shell/core/utf8.hpp"

namespace jogo {
namespace {

using std::string;
using std::string_view;

bool especial(string_view e) {
  return e == "http" || e == "https" || e == "ws" || e == "wss" || e == "ftp" || e == "file";
}

int porta_padrao(string_view e) {
  if (e == "http" || e == "ws") return 80;
  if (e == "https" || e == "wss") return 443;
  if (e == "ftp") return 21;
  return -1;
}

// OR-ing 0x20 folds 'A'..'Z' onto 'a'..'z', so 'Q' (0x51) tests as 'q' (0x71); no byte other than
// an ASCII letter lands in that range.
bool alfa(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool digito(unsigned char c) { return c >= '0' && c <= '9'; }
// Only ASCII capitals change, so the bytes of multibyte UTF-8 characters pass through untouched.
char minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

string minusculas(string_view s) {
  string r(s);
  for (char& c : r) c = minuscula(c);
  return r;
}

// Leading and trailing C0 controls and spaces go; tabs and newlines go everywhere.
string limpar(string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  string r;
  r.reserve(s.size());
  for (char c : s) {
    if (c != '\t' && c != '\n' && c != '\r') r += c;
  }
  return r;
}

// "\" is "/" in special addresses, up to the query or fragment.
void barras(string& s) {
  for (char& c : s) {
    if (c == '?' || c == '#') break;
    if (c == '\\') c = '/';
  }
}

// The percent-encode sets.
enum class Conjunto { controle, fragmento, consulta, consulta_especial, caminho, usuario };

// The sets grow in steps. Bytes below 0x20 or above 0x7E are encoded in every set. The query set
// adds space, '"', '#', '<' and '>', and the special-query set adds '\''. The path set adds '?',
// '`', '{' and '}', and the user set adds '/', ':', ';', '=', '@', '[', '\', ']', '^' and '|'. The
// fragment set stands apart: space, '"', '<', '>' and '`'.
bool codificar(unsigned char c, Conjunto k) {
  if (c < 0x20 || c > 0x7E) return true;
  if (k == Conjunto::controle) return false;
  if (k == Conjunto::fragmento) return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  bool q = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (k == Conjunto::consulta) return q;
  if (k == Conjunto::consulta_especial) return q || c == '\'';
  bool p = q || c == '?' || c == '`' || c == '{' || c == '}';
  if (k == Conjunto::caminho) return p;
  return p || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' ||
         c == '^' || c == '|';
}

// Each flagged byte becomes '%' plus two upper-case hex digits: a space (0x20) becomes "%20", and
// the UTF-8 byte 0xC3 becomes "%C3". Multibyte characters are encoded byte by byte.
string codificado(string_view s, Conjunto k) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  string r;
  r.reserve(s.size());
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (codificar(c, k)) {
      r += '%';
      r += kHex[c >> 4];
      r += kHex[c & 15];
    } else {
      r += ch;
    }
  }
  return r;
}

int valor_hex(char c) {
  if (digito(static_cast<unsigned char>(c))) return c - '0';
  c = minuscula(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

string decodificado(string_view s) {
  string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' without two hex digits after it is copied unchanged ("%4g" stays "%4g"). The decoded
    // bytes are not checked here; host_especial checks UTF-8 afterwards.
    if (s[i] == '%' && i + 2 < s.size() && valor_hex(s[i + 1]) >= 0 && valor_hex(s[i + 2]) >= 0) {
      r += static_cast<char>(valor_hex(s[i + 1]) * 16 + valor_hex(s[i + 2]));
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

// The segment is lower-cased before the comparison, so "%2E" and ".%2E" count as dot segments too.
bool ponto(string_view s) { return s == "." || minusculas(s) == "%2e"; }
bool dois_pontos(string_view s) {
  const string m = minusculas(s);
  return m == ".." || m == ".%2e" || m == "%2e." || m == "%2e%2e";
}

// An encoded path that begins with "/", its "." and ".." segments resolved.
string sem_pontos(string_view caminho) {
  std::vector<string_view> segs;
  caminho.remove_prefix(1);
  for (;;) {
    const auto fim = caminho.find('/');
    const string_view seg = caminho.substr(0, fim);
    const bool ultimo = fim == string_view::npos;
    if (dois_pontos(seg)) {
      if (!segs.empty()) segs.pop_back();
      if (ultimo) segs.emplace_back();
    } else if (ponto(seg)) {
      if (ultimo) segs.emplace_back();
    } else {
      segs.push_back(seg);
    }
    if (ultimo) break;
    caminho.remove_prefix(fim + 1);
  }
  string r;
  for (auto s : segs) {
    r += '/';
    r += s;
  }
  return r.empty() ? "/" : r;
}

// WHATWG IPv4 number: decimal, octal with a leading 0, hexadecimal with 0x.
std::optional<std::uint64_t> numero_ipv4(string_view s) {
  int base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    base = 8;
    s.remove_prefix(1);
  }
  if (s.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : s) {
    const int d = valor_hex(c);
    if (d < 0 || d >= base) return std::nullopt;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (v > 0xFFFFFFFFull * 256) v = 0xFFFFFFFFull * 256;  // large enough to fail below
  }
  return v;
}

// Splits on '.'. One trailing empty label is dropped, so "1.2.3.4." gives four labels, while
// "a..b" keeps its empty middle label. An empty host yields one empty label, so the result is
// never empty.
std::vector<string_view> rotulos(string_view host) {
  std::vector<string_view> r;
  for (;;) {
    const auto p = host.find('.');
    r.push_back(host.substr(0, p));
    if (p == string_view::npos) break;
    host.remove_prefix(p + 1);
  }
  if (r.size() > 1 && r.back().empty()) r.pop_back();
  return r;
}

// Decides whether the host must be parsed as IPv4. It does when the last label is all decimal
// digits ("foo.123") or a valid 0x number (a bare "0x" counts).
bool termina_em_numero(string_view host) {
  const auto r = rotulos(host);
  const string_view u = r.back();
  if (u.empty()) return false;
  bool so_digitos = true;
  for (char c : u) so_digitos = so_digitos && digito(static_cast<unsigned char>(c));
  if (so_digitos) return true;
  return (u.size() >= 2 && u[0] == '0' && (u[1] == 'x' || u[1] == 'X')) && numero_ipv4(u).has_value();
}

std::optional<string> ipv4(string_view host) {
  const auto r = rotulos(host);
  if (r.size() > 4) return std::nullopt;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i].empty()) return std::nullopt;
    const auto n = numero_ipv4(r[i]);
    if (!n) return std::nullopt;
    if (i + 1 < r.size()) {
      if (*n > 255) return std::nullopt;
      v = v * 256 + *n;
    } else {
      const std::size_t resto = 5 - r.size();
      const std::uint64_t limite = std::uint64_t{1} << (8 * resto);
      if (*n >= limite) return std::nullopt;
      v = (v << (8 * resto)) + *n;
    }
  }
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 255) + "." + std::to_string((v >> 8) & 255) + "." +
         std::to_string(v & 255);
}

// inet_pton parses the text into 16 bytes, which are rewritten as eight lower-case hex pieces
// without leading zeros. The longest run of two or more zero pieces becomes "::"; because the
// comparison is strict, the first run wins a tie. melhor_n starts at 1 so that a lone zero piece
// is never compressed. Example: "0:0:0:0:0:0:0:1" becomes "[::1]".
std::optional<string> ipv6(string_view dentro) {
  std::array<unsigned char, 16> b{};
  if (inet_pton(AF_INET6, string(dentro).c_str(), b.data()) != 1) return std::nullopt;
  std::array<unsigned, 8> p{};
  for (int i = 0; i < 8; ++i) p[i] = (b[2 * i] << 8) | b[2 * i + 1];
  int melhor = -1, melhor_n = 1;
  for (int i = 0; i < 8;) {
    if (p[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && p[j] == 0) ++j;
    if (j - i > melhor_n) {
      melhor = i;
      melhor_n = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  string r = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == melhor) {
      // At the start both colons must be written, because no earlier piece has left its ':'.
      // Elsewhere the previous piece already wrote one, so "1::" and "1::2" come out right.
      r += (i == 0) ? "::" : ":";
      i += melhor_n - 1;
      continue;
    }
    string h;
    unsigned v = p[i];
    do {
      h.insert(h.begin(), kHex[v & 15]);
      v >>= 4;
    } while (v != 0);
    r += h;
    if (i < 7) r += ':';
  }
  r += ']';
  return r;
}

// Owns one libcurl URL handle and frees it when the scope ends. The handle is null when curl_url
// cannot allocate, so users check it first.
struct Curlu {
  CURLU* u = curl_url();
  ~Curlu() { curl_url_cleanup(u); }
};

// A host name with non-ASCII characters in Punycode (UTS #46 non-transitional processing).
std::optional<string> punycode(const string& dominio) {
  char* saida = nullptr;
  // Any libidn2 failure yields nothing, and so does the whole address.
  if (idn2_to_ascii_8z(dominio.c_str(), &saida, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT) != IDN2_OK) {
    return std::nullopt;
  }
  string r(saida);
  idn2_free(saida);
  return minusculas(r);
}

// '%' is tested after percent-decoding, so a host containing "%25" fails.
bool proibido_em_dominio(unsigned char c) {
  return c <= 0x20 || c == 0x7F || c == '#' || c == '%' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' ||
         c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
}

// The host of a special address, serialised.
std::optional<string> host_especial(string_view bruto) {
  if (bruto.empty()) return std::nullopt;
  if (bruto.front() == '[') {
    if (bruto.back() != ']') return std::nullopt;
    return ipv6(bruto.substr(1, bruto.size() - 2));
  }
  string d = decodificado(bruto);
  if (!shell::utf8_valid(d)) return std::nullopt;
  bool ascii = true;
  for (char c : d) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    d = minusculas(d);
  } else {
    auto p = punycode(d);
    if (!p) return std::nullopt;
    d = *p;
  }
  if (d.empty()) return std::nullopt;
  for (char c : d) {
    if (proibido_em_dominio(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (termina_em_numero(d)) return ipv4(d);
  return d;
}

// Splits "path?query#fragment" into its three parts (the delimiters stay with their parts).
void partes(string_view s, string_view& caminho, string_view& consulta, string_view& fragmento) {
  // '#' is searched first, so a '?' inside the fragment stays there: "a?b#c?d" gives "a", "?b" and
  // "#c?d".
  const auto h = s.find('#');
  fragmento = h == string_view::npos ? string_view{} : s.substr(h);
  s = s.substr(0, h);
  const auto q = s.find('?');
  consulta = q == string_view::npos ? string_view{} : s.substr(q);
  caminho = s.substr(0, q);
}

// The final checks and the serialisation of a special address, once its host and port are known.
// `resto` is what follows the authority.
std::optional<Endereco> completar(Endereco e, string_view resto) {
  string_view c, q, f;
  partes(resto, c, q, f);
  // When c is non-empty it begins with '/', because absoluto_especial cuts `resto` at the first
  // '/', '?' or '#' and relativo builds it from a base path. The path is encoded before dot
  // resolution, so "%2e" segments are recognised.
  e.caminho = c.empty() ? "/" : sem_pontos(codificado(c, Conjunto::caminho));
  e.consulta = codificado(q, Conjunto::consulta_especial);
  e.fragmento = codificado(f, Conjunto::fragmento);
  e.usuario = decodificado(e.usuario_cod);
  e.senha = decodificado(e.senha_cod);
  string origem = e.esquema + "://" + e.host;
  if (!e.porta.empty()) origem += ":" + e.porta;
  e.pedido = origem + e.caminho + e.consulta;
  e.texto = e.pedido + e.fragmento;
  if (e.http_ou_https()) {
    Curlu u;
    if (u.u == nullptr || curl_url_set(u.u, CURLUPART_URL, e.pedido.c_str(), 0) != CURLUE_OK) {
      return std::nullopt;
    }
  }
  return e;
}

// "host:port" and what follows, after "scheme://" and any further slashes.
std::optional<Endereco> absoluto_especial(const string& esquema, string_view s) {
  Endereco e;
  e.esquema = esquema;
  e.especial = true;
  const auto fim = s.find_first_of("/?#");
  string_view autoridade = s.substr(0, fim);
  const string_view resto = fim == string_view::npos ? string_view{} : s.substr(fim);
  if (const auto a = autoridade.rfind('@'); a != string_view::npos) {
    const string_view info = autoridade.substr(0, a);
    autoridade.remove_prefix(a + 1);
    const auto dp = info.find(':');
    e.usuario_cod = codificado(info.substr(0, dp), Conjunto::usuario);
    if (dp != string_view::npos) e.senha_cod = codificado(info.substr(dp + 1), Conjunto::usuario);
  }
  string_view host = autoridade, porta;
  const auto fecha = autoridade.rfind(']');
  // Only a ':' after the last ']' starts the port, so the colons of an IPv6 literal are never
  // taken for one.
  const auto dp = autoridade.rfind(':');
  if (dp != string_view::npos && (fecha == string_view::npos || dp > fecha)) {
    host = autoridade.substr(0, dp);
    porta = autoridade.substr(dp + 1);
  }
  auto h = host_especial(host);
  if (!h) return std::nullopt;
  e.host = *h;
  if (!porta.empty()) {
    std::uint32_t v = 0;
    for (char c : porta) {
      if (!digito(static_cast<unsigned char>(c))) return std::nullopt;
      v = v * 10 + static_cast<std::uint32_t>(c - '0');
      if (v > 65535) return std::nullopt;
    }
    if (static_cast<int>(v) != porta_padrao(esquema)) e.porta = std::to_string(v);
  }
  return completar(std::move(e), resto);
}

// `r` relative to the special address `b`.
std::optional<Endereco> relativo(const Endereco& b, string r) {
  // A leading "//" is a reference to a new authority that keeps only the base's scheme. Otherwise
  // the authority is copied and the path is merged. An empty r keeps the base path and query and
  // drops the fragment. A relative path is joined after the base's last '/': base "/a/b" with
  // "c/../d" gives "/a/d".
  barras(r);
  if (r.starts_with("//")) {
    const auto i = r.find_first_not_of('/');
    // When r is only slashes the authority is empty, and host_especial rejects it.
    return absoluto_especial(b.esquema, string_view(r).substr(i == string::npos ? r.size() : i));
  }
  Endereco e;
  e.esquema = b.esquema;
  e.especial = true;
  e.host = b.host;
  e.porta = b.porta;
  e.usuario_cod = b.usuario_cod;
  e.senha_cod = b.senha_cod;
  if (r.empty()) return completar(std::move(e), b.caminho + b.consulta);
  if (r[0] == '/') return completar(std::move(e), r);
  if (r[0] == '?') return completar(std::move(e), b.caminho + r);
  if (r[0] == '#') return completar(std::move(e), b.caminho + b.consulta + r);
  return completar(std::move(e), b.caminho.substr(0, b.caminho.rfind('/') + 1) + r);
}

// file: addresses are never requested; they are only written into a refusal.
Endereco arquivo(string_view s) {
  Endereco e;
  e.esquema = "file";
  e.especial = true;
  string_view resto = s;
  if (s.starts_with("//")) {
    s.remove_prefix(2);
    const auto fim = s.find_first_of("/?#");
    e.host = minusculas(s.substr(0, fim));
    if (e.host == "localhost") e.host.clear();
    resto = fim == string_view::npos ? string_view{} : s.substr(fim);
  } else {
    while (resto.starts_with("/")) resto.remove_prefix(1);
  }
  string_view c, q, f;
  partes(resto, c, q, f);
  string cam = string(c);
  if (!cam.starts_with("/")) cam.insert(cam.begin(), '/');
  e.caminho = sem_pontos(codificado(cam, Conjunto::caminho));
  e.consulta = codificado(q, Conjunto::consulta_especial);
  e.fragmento = codificado(f, Conjunto::fragmento);
  e.pedido = "file://" + e.host + e.caminho + e.consulta;
  e.texto = e.pedido + e.fragmento;
  return e;
}

// Schemes other than the special ones: only written into a refusal, never requested.
std::optional<Endereco> nao_especial(const string& esquema, string_view s) {
  Endereco e;
  e.esquema = esquema;
  string texto = esquema + ":";
  string_view c, q, f;
  if (s.starts_with("//")) {
    s.remove_prefix(2);
    const auto fim = s.find_first_of("/?#");
    string_view autoridade = s.substr(0, fim);
    s = fim == string_view::npos ? string_view{} : s.substr(fim);
    if (const auto a = autoridade.rfind('@'); a != string_view::npos) autoridade.remove_prefix(a + 1);
    const auto dp = autoridade.rfind(':');
    string_view host = autoridade.substr(0, dp);
    for (char ch : host) {
      const auto u = static_cast<unsigned char>(ch);
      const bool controle = u < 0x20 || u == 0x7F;
      if (u != '%' && !controle && proibido_em_dominio(u)) return std::nullopt;
      if (u == 0 || u == '\t' || u == '\n' || u == '\r') return std::nullopt;
    }
    texto += "//" + codificado(host, Conjunto::controle);
    if (dp != string_view::npos && dp + 1 < autoridade.size()) {
      for (char ch : autoridade.substr(dp + 1)) {
        if (!digito(static_cast<unsigned char>(ch))) return std::nullopt;
      }
      texto += ":" + string(autoridade.substr(dp + 1));
    }
    partes(s, c, q, f);
    if (!c.empty()) texto += sem_pontos(codificado(c, Conjunto::caminho));
  } else {
    partes(s, c, q, f);
    // A path without a leading '/' is opaque: it is only control-encoded and gets no dot
    // resolution, so "mailto:A@b" stays as written.
    texto += c.starts_with("/") ? sem_pontos(codificado(c, Conjunto::caminho)) : codificado(c, Conjunto::controle);
  }
  texto += codificado(q, Conjunto::consulta);
  e.pedido = texto;
  texto += codificado(f, Conjunto::fragmento);
  e.texto = texto;
  return e;
}

}  // namespace

std::optional<Endereco> analisar_endereco(string_view entrada, const Endereco* base) {
  string s = limpar(entrada);
  std::size_t i = 0;
  if (!s.empty() && alfa(static_cast<unsigned char>(s[0]))) {
    i = 1;
    while (i < s.size() && (alfa(static_cast<unsigned char>(s[i])) || digito(static_cast<unsigned char>(s[i])) ||
                            s[i] == '+' || s[i] == '-' || s[i] == '.')) {
      ++i;
    }
    // A scheme needs a letter, then letters, digits, '+', '-' or '.', then ':'. Input like "ab/c"
    // or "1a:" falls back to relative parsing.
    if (i == s.size() || s[i] != ':') i = 0;
  }
  if (i == 0) {
    // Relative input needs a special base that is not file:. Any other case yields nothing.
    if (base == nullptr || !base->especial || base->esquema == "file") return std::nullopt;
    return relativo(*base, std::move(s));
  }
  const string esquema = minusculas(string_view(s).substr(0, i));
  string resto = s.substr(i + 1);
  if (!especial(esquema)) return nao_especial(esquema, resto);
  barras(resto);
  if (esquema == "file") return arquivo(resto);
  // "http:foo" against an http base is resolved relative to it. Without such a base, the slashes
  // are skipped and "foo" becomes the host.
  if (base != nullptr && base->esquema == esquema && !resto.starts_with("//")) {
    return relativo(*base, std::move(resto));
  }
  const auto j = resto.find_first_not_of('/');
  return absoluto_especial(esquema, string_view(resto).substr(j == string::npos ? resto.size() : j));
}

}  // namespace jogo
