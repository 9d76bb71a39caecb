// Media types of served files, told by the file name's extension.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The content type that follows a file's kind, by its extension ("text/html", "application/json",
// "image/png", ...); "application/octet-stream" for an unknown kind.
std::string content_type_for(std::string_view key);

}  // namespace shell
