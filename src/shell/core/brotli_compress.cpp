// The packer's half of the brotli helpers, in a library of its own (shell_pack) so that the
// programs that only read assets never load the brotli encoder.
#include <brotli/encode.h>

#include "shell/core/brotli.hpp"

namespace shell {

std::string brotli_compress(std::string_view data, bool text) {
  std::size_t cap = BrotliEncoderMaxCompressedSize(data.size());
  if (cap == 0) cap = data.size() + 1024;
  std::string out(cap, '\0');
  std::size_t out_size = cap;
  const bool ok = BrotliEncoderCompress(11, 22, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, data.size(),
                                        reinterpret_cast<const uint8_t*>(data.data()), &out_size,
                                        reinterpret_cast<uint8_t*>(out.data())) == BROTLI_TRUE;
  if (!ok) return {};
  out.resize(out_size);
  return out;
}

}  // namespace shell
