#include "jogo/digestos.hpp"

#include <openssl/evp.h>

#include <cstdlib>
#include <cstdio>

namespace jogo {
namespace {

constexpr bool byte_permitido(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

[[noreturn]] void falha_openssl() {
  std::fputs("SHA-256 indisponível (OpenSSL)\n", stderr);
  std::abort();
}

}  // namespace

bool caminho_valido(std::string_view caminho) noexcept {
  const std::size_t n = caminho.size();
  if (n < 1 || n > 200) return false;
  if (caminho[0] == '/') return false;
  // Walk segment by segment; `inicio` is where the current segment starts.
  std::size_t inicio = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    if (i == n || caminho[i] == '/') {
      const std::size_t len = i - inicio;
      if (len == 0) return false;
      if (len == 1 && caminho[inicio] == '.') return false;
      if (len == 2 && caminho[inicio] == '.' && caminho[inicio + 1] == '.') return false;
      for (std::size_t k = inicio; k < i; ++k) {
        if (!byte_permitido(static_cast<unsigned char>(caminho[k]))) return false;
      }
      inicio = i + 1;
    }
  }
  return true;
}

std::string hex_minusculo(std::span<const std::uint8_t> bytes) {
  static constexpr char digitos[] = "0123456789abcdef";
  std::string s(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    s[2 * i] = digitos[bytes[i] >> 4];
    s[2 * i + 1] = digitos[bytes[i] & 0x0F];
  }
  return s;
}

struct Sha256::Estado {
  EVP_MD_CTX* ctx;
};

Sha256::Sha256() : ctx_(new Estado{EVP_MD_CTX_new()}) {
  if (ctx_->ctx == nullptr || EVP_DigestInit_ex(ctx_->ctx, EVP_sha256(), nullptr) != 1) falha_openssl();
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(ctx_->ctx);
  delete ctx_;
}

void Sha256::atualizar(std::string_view bytes) {
  if (EVP_DigestUpdate(ctx_->ctx, bytes.data(), bytes.size()) != 1) falha_openssl();
}

std::string Sha256::fim() {
  std::uint8_t d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx_->ctx, d, &n) != 1 || n != 32) falha_openssl();
  return hex_minusculo(std::span<const std::uint8_t>(d, 32));
}

std::string sha256_hex(std::string_view bytes) {
  std::uint8_t d[32];
  unsigned int n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr) != 1 || n != 32) falha_openssl();
  return hex_minusculo(d);
}

}  // namespace jogo
