/*
 * Maps a file name's last extension, case-insensitively, to a media type from a fixed table.
 * Anything without a listed extension falls back to "application/octet-stream".
 */
#include "shell/core/media_types.hpp"

#include <cctype>
#include <utility>

namespace shell {

std::string content_type_for(std::string_view key) {
  static const std::pair<const char*, const char*> kinds[] = {
      {".html", "text/html"},     {".htm", "text/html"},       {".json", "application/json"},
      {".js", "text/javascript"}, {".mjs", "text/javascript"}, {".css", "text/css"},
      {".png", "image/png"},      {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},      {".webp", "image/webp"},     {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},   {".woff2", "font/woff2"},    {".woff", "font/woff"},
      {".ttf", "font/ttf"},       {".txt", "text/plain"},      {".wasm", "application/wasm"},
      {".mp3", "audio/mpeg"},     {".ogg", "audio/ogg"},       {".wav", "audio/wav"},
  };
  const auto dot = key.rfind('.');
  const auto slash = key.rfind('/');
  // Only a dot after the last slash counts. For example, "dir.v2/readme" has its dot at 3 and its
  // slash at 6, so it has no extension; "a.tar.gz" yields ".gz", which is unlisted.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string ext(key.substr(dot));
    // Lowercased first, so "Index.HTML" becomes ".html" and gets "text/html".
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [e, t] : kinds) {
      if (ext == e) return t;
    }
  }
  return "application/octet-stream";
}

}  // namespace shell
