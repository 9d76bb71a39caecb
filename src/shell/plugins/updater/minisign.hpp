// minisign public keys and signatures, checked with libsodium. Only prehashed signatures
// (algorithm "ED": Ed25519 over the BLAKE2b-512 digest of the file) are accepted; the legacy
// form ("Ed", over the whole file) is refused.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/core/result.hpp"

namespace shell::updater {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};         // over the BLAKE2b-512 digest of the file
  std::string trusted_comment;                      // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};  // over signature + trusted comment
};

// The public key as configured: standard base64 of the two-line public key file
// ("untrusted comment: ..." then the base64 of "Ed" + key id + key).
Result<PublicKey> read_public_key_setting(std::string_view base64_of_file);
// The two-line public key file itself.
Result<PublicKey> read_public_key_file(std::string_view file);

// The four-line signature file: untrusted comment, signature, trusted comment, global signature.
Result<Signature> read_signature(std::string_view file);

// BLAKE2b-512, fed piece by piece.
class Blake2b512 {
 public:
  Blake2b512();
  void update(const void* data, std::size_t size);
  std::array<std::uint8_t, 64> finish();

 private:
  crypto_generichash_state state_;
};

// Checks `signature` for a file whose BLAKE2b-512 digest is `digest`: the key id must be the
// key's, the signature must verify over the digest and the global signature over the signature
// and the trusted comment.
Result<void> verify_digest(const PublicKey& key, const Signature& signature,
                           const std::array<std::uint8_t, 64>& digest);

// Reads `path` and checks `signature_file` (the text of its signature file) for it.
Result<void> verify_file(const PublicKey& key, std::string_view signature_file, const std::filesystem::path& path);

}  // namespace shell::updater
