// Windows side of the platform interface: environment, known folder, random bytes.
#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>

#include "shell/core/platform.hpp"
#include "shell/win/text_win.hpp"

namespace shell::platform {

std::optional<std::string> env_var(const char* name) {
  const std::wstring wname = win::to_utf16(name);
  std::wstring value(128, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      // 0 is both "unset" and "set to the empty text"; only the error code tells them apart.
      if (GetLastError() != ERROR_SUCCESS) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      break;
    }
    value.resize(n);  // too small: n is the size needed, terminator included; try again
  }
  return win::to_utf8(value);
}

Result<std::filesystem::path> local_data_dir(std::string_view identifier) {
  PWSTR folder = nullptr;
  HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
  if (FAILED(hr) || folder == nullptr) {
    CoTaskMemFree(folder);
    return error("unknown path");
  }
  std::filesystem::path dir(folder);
  CoTaskMemFree(folder);
  return dir / win::to_utf16(identifier);
}

Result<std::vector<std::uint8_t>> random_bytes(std::size_t n) {
  std::vector<std::uint8_t> buf(n, 0);
  NTSTATUS st = BCryptGenRandom(nullptr, buf.data(), static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (st != 0) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(st));
    return error(std::string("BCryptGenRandom failed (NTSTATUS ") + code + ")");
  }
  return buf;
}

}  // namespace shell::platform
