/*
 * Decodes one embedded asset's brotli stream in a single call, into a buffer sized in advance to
 * the length the caller expects.
 */
#include "shell/core/brotli.hpp"

#include <brotli/decode.h>

namespace shell {

Result<std::string> brotli_decompress(std::string_view stream, std::size_t expected_size) {
  std::string out(expected_size, '\0');
  std::size_t out_size = expected_size;
  const BrotliDecoderResult res =
      BrotliDecoderDecompress(stream.size(), reinterpret_cast<const uint8_t*>(stream.data()), &out_size,
                              reinterpret_cast<uint8_t*>(out.data()));
  // A result other than success, or fewer bytes than expected, fails the whole asset, so no
  // partial contents are ever returned.
  if (res != BROTLI_DECODER_RESULT_SUCCESS || out_size != expected_size) return error("corrupt asset stream");
  return out;
}

}  // namespace shell
