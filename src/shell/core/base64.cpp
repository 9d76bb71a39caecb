#include "shell/core/base64.hpp"

#include <sodium.h>

namespace shell {
namespace {

// libsodium's decoder with no characters to ignore and no end pointer: any character outside the
// alphabet and its padding fails, and so do non-zero leftover bits and missing or extra padding.
bool decode(std::string_view text, unsigned char* out, std::size_t capacity, std::size_t& length) noexcept {
  return sodium_base642bin(out, capacity, text.data(), text.size(), nullptr, &length, nullptr,
                           sodium_base64_VARIANT_ORIGINAL) == 0;
}

}  // namespace

bool base64_decode_into(std::string_view text, std::span<std::uint8_t> out) noexcept {
  // A canonical text of n bytes has exactly 4 * ceil(n / 3) characters; checking that first also
  // keeps libsodium from scanning long inputs.
  if (text.size() != (out.size() + 2) / 3 * 4) return false;
  if (out.empty()) return true;  // "" is the one text of no bytes; libsodium takes no null buffer
  std::size_t n = 0;
  return decode(text, out.data(), out.size(), n) && n == out.size();
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;  // the padding is required
  if (text.empty()) return std::string();
  std::string out(text.size() / 4 * 3, '\0');
  std::size_t n = 0;
  if (!decode(text, reinterpret_cast<unsigned char*>(out.data()), out.size(), n)) return std::nullopt;
  out.resize(n);
  return out;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  std::string s(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(s.data(), s.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  s.pop_back();  // the terminating NUL
  return s;
}

}  // namespace shell
