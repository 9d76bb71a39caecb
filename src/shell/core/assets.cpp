/*
 * Serves embedded files. The constructor sorts a copy of the asset table by key, and find
 * binary-searches it. read brotli-decompresses the found entry to its recorded size, and serve
 * maps a request's %-decoded path to a key and answers with the file or an error status.
 */
#include "shell/core/assets.hpp"

#include <algorithm>
#include <cstring>

#include "shell/core/brotli.hpp"
#include "shell/core/media_types.hpp"

namespace shell {
namespace {

// The path part of "<scheme>://<host>/<path>?q#f", %-decoded; empty when the address has no path.
std::string url_path(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  auto path_start = url.find('/', scheme_end + 3);
  if (path_start == std::string_view::npos) return {};
  std::string_view path = url.substr(path_start);
  path = path.substr(0, path.find_first_of("?#"));
  std::string out;
  out.reserve(path.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < path.size(); ++i) {
    // A '%' is decoded only when two hex digits follow; otherwise it is copied as is.
    if (path[i] == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(path[i + 1]) * 16 + hex(path[i + 2])));
      i += 2;
    } else {
      out.push_back(path[i]);
    }
  }
  return out;
}

}  // namespace

AssetStore::AssetStore(std::span<const EmbeddedAsset> assets) : assets_(assets.begin(), assets.end()) {
  // strcmp compares bytes as unsigned char, as string_view's comparison does, so the lower_bound
  // in find searches the same order.
  std::sort(assets_.begin(), assets_.end(),
            [](const EmbeddedAsset& a, const EmbeddedAsset& b) { return std::strcmp(a.key, b.key) < 0; });
}

const EmbeddedAsset* AssetStore::find(std::string_view key) const {
  auto it = std::lower_bound(assets_.begin(), assets_.end(), key,
                             [](const EmbeddedAsset& a, std::string_view k) { return std::string_view(a.key) < k; });
  // lower_bound yields the first key not below the requested one, so the match must still be
  // exact.
  if (it == assets_.end() || std::string_view(it->key) != key) return nullptr;
  return &*it;
}

Result<std::string> AssetStore::read(std::string_view key) const {
  const EmbeddedAsset* a = find(key);
  if (a == nullptr) return error("asset not found: " + std::string(key));
  return brotli_decompress(std::string_view(reinterpret_cast<const char*>(a->data), a->size), a->original_size);
}

SchemeResponse AssetStore::serve(const SchemeRequest& request) const {
  SchemeResponse r;
  if (request.method != "GET" && request.method != "HEAD") {
    r.status = 405;
    r.headers = {{"Content-Type", "text/plain"}};
    r.body = ByteBuffer::copy_of("method not allowed");
    return r;
  }
  const std::string key = url_path(request.url);
  // An empty path answers 404 without a lookup.
  auto body = key.empty() ? Result<std::string>(error("not found")) : read(key);
  if (!body) {
    r.status = 404;
    r.headers = {{"Content-Type", "text/plain"}};
    r.body = ByteBuffer::copy_of("not found");
    return r;
  }
  r.headers = {{"Content-Type", content_type_for(key)}};
  // HEAD gets the same status and Content-Type with no body, though the file is still
  // decompressed.
  if (request.method == "GET") r.body = ByteBuffer::copy_of(*body);
  return r;
}

}  // namespace shell
