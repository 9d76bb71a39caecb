// The embedded asset store: files packed into the executable at build time (tools/empacotar), each
// kept as a brotli stream under its key, the file's path with a leading '/'. The shell serves it on its
// own private scheme ("<asset scheme>://localhost/<path>").
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/result.hpp"
#include "shell/core/scheme.hpp"

namespace shell {

struct EmbeddedAsset {
  const char* key;            // "/launcher.html": compared exactly, case and all
  const unsigned char* data;  // brotli stream
  std::size_t size;           // stored bytes
  std::size_t original_size;  // bytes after decompression
};

class AssetStore {
 public:
  AssetStore() = default;
  explicit AssetStore(std::span<const EmbeddedAsset> assets);

  const EmbeddedAsset* find(std::string_view key) const;
  // The file's bytes, decompressed; "asset not found: <key>" or a decoding error.
  Result<std::string> read(std::string_view key) const;
  std::size_t size() const { return assets_.size(); }
  std::vector<std::string> keys() const;

  // Answers a request of the asset scheme: the file whose key is the address's path (query and
  // fragment dropped, %-escapes decoded), with its content type; 404 for any other path, 405 for a
  // method other than GET or HEAD.
  SchemeResponse serve(const SchemeRequest& request) const;

 private:
  std::vector<EmbeddedAsset> assets_;  // sorted by key
};

// The content type that follows a file's kind, by its extension ("text/html", "application/json",
// "image/png", ...); "application/octet-stream" for an unknown kind.
std::string content_type_for(std::string_view key);

// The path part of "<scheme>://<host>/<path>?q#f", %-decoded; empty when the address has no path.
std::string url_path(std::string_view url);

// Brotli helpers: the store decompresses; the packer (and the tests) compress, with brotli_compress
// from the library shell_pack.
Result<std::string> brotli_decompress(std::string_view stream, std::size_t expected_size);
std::string brotli_compress(std::string_view data, bool text);

}  // namespace shell
