/*
 * Parses and orders semantic versions. parse_semver first cuts the build part after the first '+',
 * then the pre-release part after the first '-' of what remains. It checks each of these as
 * dot-separated identifiers, then reads exactly three dot-separated numbers. compare orders by the
 * numbers, puts a release above its pre-releases and then walks the pre-release identifiers; build
 * is never compared.
 */
#include "shell/core/semver.hpp"

#include <charconv>

namespace shell {
namespace {

bool numeric(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool parse_number(std::string_view s, std::uint64_t& out) {
  // A leading zero is refused ("01") but "0" passes. from_chars fails past 2^64-1, so an oversized
  // number is refused rather than wrapped.
  if (!numeric(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool valid_identifiers(std::string_view s, bool pre) {
  if (s.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    std::string_view id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return false;
    for (char c : id) {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
    }
    // Only pre-release numeric identifiers forbid leading zeros: build "001" passes, pre-release
    // "001" fails.
    if (pre && numeric(id) && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  const auto bad = [&] { return error("invalid semantic version: " + std::string(text)); };
  SemVer v;
  std::string_view core = text;
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    if (!valid_identifiers(v.build, false)) return bad();
    core = core.substr(0, plus);
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    if (!valid_identifiers(v.pre, true)) return bad();
    core = core.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    const auto dot = core.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return bad();
    if (!parse_number(core.substr(0, dot), *parts[i])) return bad();
    core = dot == std::string_view::npos ? std::string_view() : core.substr(dot + 1);
  }
  return v;
}

int compare(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // With equal numbers, a missing pre-release ranks higher, so 1.0.0 > 1.0.0-rc.1.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  std::string_view x = a.pre, y = b.pre;
  while (true) {
    const auto dx = x.find('.'), dy = y.find('.');
    std::string_view ix = x.substr(0, dx), iy = y.substr(0, dy);
    if (ix != iy) {
      const bool nx = numeric(ix), ny = numeric(iy);
      if (nx && ny) {
        // Digit-only identifiers compare by length, then by text, so "10" > "9" without
        // conversion.
        if (ix.size() != iy.size()) return ix.size() < iy.size() ? -1 : 1;
        return ix < iy ? -1 : 1;
      }
      // A numeric identifier ranks below an alphanumeric one.
      if (nx != ny) return nx ? -1 : 1;
      return ix < iy ? -1 : 1;
    }
    // All identifiers equal so far: the side that ends first is lower, so alpha < alpha.1.
    if (dx == std::string_view::npos || dy == std::string_view::npos) {
      if (dx == dy) return 0;
      return dx == std::string_view::npos ? -1 : 1;
    }
    x = x.substr(dx + 1);
    y = y.substr(dy + 1);
  }
}

}  // namespace shell
