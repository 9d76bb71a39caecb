/*
 * Turns a double into decimal text. It takes the shortest round-trip scientific form from
 * to_chars, splits it into sign, digits and exponent, and then places the decimal point by the
 * exponent, or keeps exponent form for tiny positive values.
 */
#include "jogo/texto_volume.hpp"

#include <charconv>
#include <string_view>
#include <system_error>

namespace jogo {

std::string texto_volume(double v) {
  // Shortest round-trip digits in scientific form, e.g. "4.5e-01", "-0e+00", "1.25e-07".
  char buf[64];
  auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  if (ec != std::errc()) return "0.0";  // cannot happen with this buffer
  std::string_view sci(buf, static_cast<std::size_t>(fim - buf));
  std::string sinal;
  if (!sci.empty() && sci.front() == '-') {
    sinal = "-";
    sci.remove_prefix(1);
  }
  const std::size_t e_pos = sci.find('e');
  std::string digitos;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digitos += c;
  }
  int exp = 0;
  std::string_view exp_txt = sci.substr(e_pos + 1);
  const bool exp_neg = exp_txt.front() == '-';
  exp_txt.remove_prefix(1);  // the sign is always written
  std::from_chars(exp_txt.data(), exp_txt.data() + exp_txt.size(), exp);
  if (exp_neg) exp = -exp;

  // Tiny positives keep exponent form: 1.25e-07 gives digits "125" and exp -7, so the result is
  // "1.25e-7".
  if (v > 0 && v < 0.00001) {
    std::string s = sinal + digitos.substr(0, 1);
    if (digitos.size() > 1) s += "." + digitos.substr(1);
    return s + "e-" + std::to_string(-exp);
  }
  // Zero of either sign ends here: "-0e+00" gives sign "-" and digits "0", so "-0.0".
  if (digitos == "0") return sinal + "0.0";
  std::string inteiro, fracao;
  if (exp >= 0) {
    // The point goes after exp+1 digits, padded with zeros: 1.0 is "1e+00", digits "1", n 1, so
    // "1" with an empty fraction that becomes "0".
    const auto n = static_cast<std::size_t>(exp) + 1;
    if (digitos.size() < n) digitos.append(n - digitos.size(), '0');
    inteiro = digitos.substr(0, n);
    fracao = digitos.substr(n);
  } else {
    inteiro = "0";
    // A negative exponent puts -exp-1 zeros after "0.": 0.45 is "4.5e-01", digits "45", exp -1, so
    // "0.45".
    fracao = std::string(static_cast<std::size_t>(-exp - 1), '0') + digitos;
  }
  if (fracao.empty()) fracao = "0";
  return sinal + inteiro + "." + fracao;
}

}  // namespace jogo
