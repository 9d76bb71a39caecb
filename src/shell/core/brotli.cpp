#include "shell/core/brotli.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace shell {

Result<std::string> brotli_decompress(std::string_view stream, std::size_t expected_size) {
  std::string out(expected_size, '\0');
  std::size_t out_size = expected_size;
  const BrotliDecoderResult res = BrotliDecoderDecompress(stream.size(), reinterpret_cast<const uint8_t*>(stream.data()),
                                                          &out_size, reinterpret_cast<uint8_t*>(out.data()));
  if (res != BROTLI_DECODER_RESULT_SUCCESS || out_size != expected_size) return error("corrupt asset stream");
  return out;
}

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
