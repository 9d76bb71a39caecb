/*
 * Converts text between the UTF-16 of the Windows API and UTF-8, and turns Win32 error codes into
 * readable UTF-8 messages. to_utf8 encodes by hand so that it can refuse unpaired surrogates.
 * to_utf16 leaves decoding to MultiByteToWideChar. system_error_text fetches the wide message from
 * the system, trims it, and sends it through to_utf8.
 */
#include "shell/win/text_win.hpp"

#include <windows.h>

namespace shell::win {

std::optional<std::string> to_utf8(std::wstring_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = static_cast<char16_t>(s[i]);
    if (c >= 0xD800 && c <= 0xDBFF) {
      // At the end of the string the low half is taken as 0, which fails the range check below, so
      // a trailing high surrogate is refused.
      char32_t low = i + 1 < s.size() ? static_cast<char16_t>(s[i + 1]) : 0;
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit is
      // skipped.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // For example, U+00E9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring to_utf16(std::string_view s) {
  if (s.empty()) return {};
  // A null buffer makes this first call return only the count of UTF-16 units, which sizes the
  // buffer that the second call fills.
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string system_error_text(std::uint32_t code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  // When FormatMessageW fails, buf stays null and n is 0, so msg is empty and falls through to
  // "unknown error".
  std::wstring msg(buf != nullptr ? buf : L"", n);
  LocalFree(buf);
  // System messages end in a period and CR/LF; these are trimmed so the " (os error N)" suffix
  // follows the text directly.
  while (!msg.empty() && (msg.back() == L'\n' || msg.back() == L'\r' || msg.back() == L' ' || msg.back() == L'.')) {
    msg.pop_back();
  }
  std::string text = to_utf8(msg).value_or("");
  if (text.empty()) text = "unknown error";
  return text + " (os error " + std::to_string(code) + ")";
}

}  // namespace shell::win
