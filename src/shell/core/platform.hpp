// What the shell needs of the operating system beyond the window: one interface, one implementation
// per platform (posix/ here; win/ for Windows).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/result.hpp"

namespace shell::platform {

// The value of an environment variable, or nothing when it is unset or not valid Unicode
// (not UTF-8 on POSIX; an unpaired UTF-16 surrogate on Windows). An empty value is a value.
std::optional<std::string> env_var(const char* name);

// The user's per-application local data folder: the platform's local data folder joined with
// `identifier`. Fails with "unknown path" when the platform's folder cannot be found.
Result<std::filesystem::path> local_data_dir(std::string_view identifier);

// The system's proxy settings as the download client needs them. Each is empty when not set.
struct ProxySettings {
  std::string http;      // proxy for http:// addresses
  std::string https;     // proxy for https:// addresses
  std::string no_proxy;  // comma-separated hosts that bypass the proxy ("<local>" already expanded)
  std::string all;       // proxy for any scheme without its own entry above
};
ProxySettings system_proxy();

// 24 or 32 random bytes from the operating system's cryptographic generator, or the generator's
// description of why it failed.
Result<std::vector<std::uint8_t>> random_bytes(std::size_t n);

}  // namespace shell::platform
