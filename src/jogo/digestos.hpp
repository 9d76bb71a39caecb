// The hexadecimal digests shared by the file store and the game host: lower-case hexadecimal text
// and SHA-256.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace jogo {

// Bytes as lower-case hexadecimal, two digits per byte, high nibble first.
std::string hex_minusculo(std::span<const std::uint8_t> bytes);

// SHA-256 of a whole byte sequence, as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// Incremental SHA-256 for streamed data; `fim` gives the digest as 64 lower-case hex digits.
class Sha256 {
 public:
  Sha256();
  void atualizar(std::string_view bytes);
  std::string fim();

 private:
  struct LiberaContexto {
    void operator()(EVP_MD_CTX* c) const noexcept;  // EVP_MD_CTX_free
  };
  std::unique_ptr<EVP_MD_CTX, LiberaContexto> ctx_;
};

}  // namespace jogo
