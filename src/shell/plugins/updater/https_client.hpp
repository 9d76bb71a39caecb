// The self-update's HTTPS client on libcurl: https only (redirect targets included), the server's
// certificate and host name verified against the trust anchors it is given, nothing else trusted.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/result.hpp"
#include "shell/core/stall_limit.hpp"

namespace shell::updater {

struct HttpsOptions {
  // PEM certificates: the only roots a server certificate may chain to. A view: the text (the
  // built-in roots) outlives every client that uses it, and is not copied.
  std::string_view trust_pem;
  std::string user_agent = "TORVANEL-updater";
  // A transfer that moves no byte for this long, connecting included, ends (tests shorten it).
  std::chrono::milliseconds stall_limit = curl::kStallLimit;
};

// What a streamed download reports, in this order: `started` once (with the length the server
// announced, if any), then `chunk` per piece written.
struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> chunk;
};

// True for an address that begins with "https://" (in any case) and has something after it.
bool is_https_url(std::string_view url);

// GET `url` and the whole body, at most `max_bytes` of it. Errors: "the update address is not
// https: <url>", "no answer from the update server (<cause>)", "the update server answered
// <code> <reason>", "the update server's answer is larger than <n> bytes".
Result<std::string> fetch_text(const HttpsOptions& options, std::string_view url, std::size_t max_bytes);

// GET `url` streamed into `out` (flushed, not closed), at most `max_bytes` of it. Same errors as
// `fetch_text`, plus the system's text when writing fails.
Result<void> fetch_to_file(const HttpsOptions& options, std::string_view url, std::FILE* out,
                           const DownloadEvents& events, std::uint64_t max_bytes);

}  // namespace shell::updater
