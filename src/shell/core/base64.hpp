// Strict standard base64 (RFC 4648): the alphabet 'A'-'Z', 'a'-'z', '0'-'9', '+', '/', the '='
// padding that makes the length a multiple of four required, zero leftover bits in the last
// character, and nothing else anywhere (no white space, no line breaks, no URL-safe alphabet).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

// Decodes `text` into exactly `out.size()` bytes. False when the text is not such base64 or
// decodes to another length; `out` is then unspecified.
bool base64_decode_into(std::string_view text, std::span<std::uint8_t> out) noexcept;

// The bytes that `text` decodes to, whatever their number; nothing when it is not such base64.
std::optional<std::string> base64_decode(std::string_view text);

// Standard base64 with padding.
std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace shell
