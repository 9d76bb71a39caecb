// The update manifest served at the update endpoint:
//   {"version": "0.141.0", "notes": "...", "pub_date": "<RFC 3339 time>",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<minisign signature file>"}}}
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/core/config.hpp"
#include "shell/core/result.hpp"

namespace shell::updater {

// The manifest's key for the platform this program was built for, e.g. "linux-x86_64".
std::string_view platform_key();

struct Manifest {
  std::string version;  // the text as served
  SemVer parsed;
  std::optional<std::string> notes;     // missing or null: nothing
  std::optional<std::string> pub_date;  // missing or null: nothing
};

struct Package {
  std::string url;        // an https address
  std::string signature;  // the text of the package's minisign signature file
};

// Reads the manifest's version and texts; the platforms are read by `read_package`.
Result<Manifest> read_manifest(std::string_view body);

// The package for `platform` from the same body: refused when the manifest has no entry for it,
// when the entry lacks a text `url` or `signature`, or when `url` is not an https address.
Result<Package> read_package(std::string_view body, std::string_view platform);

}  // namespace shell::updater
