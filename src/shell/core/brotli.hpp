// Brotli streams of the embedded assets: the packer (tools/empacotar) compresses, the store
// decompresses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/core/result.hpp"

namespace shell {

// The `expected_size` bytes of `stream`; "corrupt asset stream" when it does not decode to exactly that.
Result<std::string> brotli_decompress(std::string_view stream, std::size_t expected_size);
// `data` compressed at the highest quality with a 22-bit window, in text mode when `text`; empty
// when compression fails. Lives in the library shell_pack, which only the packer and the tests link.
std::string brotli_compress(std::string_view data, bool text);

}  // namespace shell
