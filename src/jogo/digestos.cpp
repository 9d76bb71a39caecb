/*
 * Computes SHA-256 through OpenSSL's EVP interface, either in one call or incrementally through a
 * context that Sha256 owns, and renders digests as lower-case hex. Any OpenSSL failure ends the
 * program through shell::fatal instead of returning an error.
 */
#include "jogo/digestos.hpp"

#include <openssl/evp.h>

#include "shell/core/fatal.hpp"

namespace jogo {
namespace {

// OpenSSL failing a SHA-256 over memory is a broken library: a program error.
[[noreturn]] void falha_openssl() { shell::fatal("SHA-256 indisponível (OpenSSL)"); }

}  // namespace

std::string hex_minusculo(std::span<const std::uint8_t> bytes) {
  static constexpr char digitos[] = "0123456789abcdef";
  std::string s(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Each byte gives two digits, e.g. 0xA7 gives "a" from the high nibble 10, then "7".
    s[2 * i] = digitos[bytes[i] >> 4];
    s[2 * i + 1] = digitos[bytes[i] & 0x0F];
  }
  return s;
}

void Sha256::LiberaContexto::operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) falha_openssl();
}

void Sha256::atualizar(std::string_view bytes) {
  if (EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1) falha_openssl();
}

std::string Sha256::fim() {
  std::uint8_t d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // A digest length other than 32 counts as a library failure, so only 32 bytes of d are ever
  // formatted.
  if (EVP_DigestFinal_ex(ctx_.get(), d, &n) != 1 || n != 32) falha_openssl();
  return hex_minusculo(std::span<const std::uint8_t>(d, 32));
}

std::string sha256_hex(std::string_view bytes) {
  std::uint8_t d[32];
  unsigned int n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr) != 1 || n != 32) falha_openssl();
  return hex_minusculo(d);
}

}  // namespace jogo
