// UTF-8 and UTF-16 text at the edge of the Windows API.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell::win {

// `s` as UTF-8, or nothing when it holds an unpaired surrogate (it is then not valid Unicode).
std::optional<std::string> to_utf8(std::wstring_view s);

// `s` as UTF-16; an ill-formed UTF-8 sequence becomes U+FFFD.
std::wstring to_utf16(std::string_view s);

// The system's message for a Win32 error code, with the code: "<message> (os error <code>)".
std::string system_error_text(std::uint32_t code);

}  // namespace shell::win
