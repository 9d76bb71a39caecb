/*
 * Checks and repairs UTF-8 with one decoding step, seq_len. It accepts a lead byte and its
 * continuation bytes only within ranges that exclude overlong forms, surrogates and values above
 * U+10FFFF.
 */
#include "shell/core/utf8.hpp"

#include <cstdint>

namespace shell {
namespace {

// Length of the well-formed sequence starting at s[i], or 0 with `bad` set to the length of the
// maximal ill-formed subpart to replace.
std::size_t seq_len(std::string_view s, std::size_t i, std::size_t& bad) {
  const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t c = b(i);
  bad = 1;
  if (c < 0x80) return 1;
  std::size_t n;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // These second-byte bounds reject overlong three-byte forms (E0) and surrogates (ED); F0 and
    // F4 below do the same for overlong forms and values beyond U+10FFFF.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < n; ++k) {
    if (i + k >= s.size()) {
      // bad counts the lead plus the continuations already accepted. For E2 82 'A', bad is 2: one
      // U+FFFD replaces E2 82, and 'A' is read next.
      bad = k;
      return 0;
    }
    const std::uint8_t d = b(i + k);
    const std::uint8_t l = (k == 1) ? lo : 0x80, h = (k == 1) ? hi : 0xBF;
    if (d < l || d > h) {
      bad = k;
      return 0;
    }
  }
  return n;
}

}  // namespace

bool utf8_valid(std::string_view s) {
  std::size_t i = 0, bad = 0;
  while (i < s.size()) {
    if (static_cast<std::uint8_t>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = seq_len(s, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0, bad = 0;
  while (i < s.size()) {
    const std::size_t n = seq_len(s, i, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace shell
