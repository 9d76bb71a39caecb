/*
 * Reads minisign public-key and signature files into fixed-size byte records and checks a
 * downloaded file against them with libsodium. `verify_file` parses the signature text, streams
 * the file through `Blake2b512`, and hands the 64-byte digest to `verify_digest`. That function
 * checks the key id, then the Ed25519 signature over the digest, then the global signature over
 * the signature bytes plus the trusted comment. Keys arrive either as file text or, through
 * `read_public_key_setting`, as base64 of that text. A libsodium failure inside the hash ends the
 * program instead of returning an error.
 */
#include "shell/plugins/updater/minisign.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "shell/core/base64.hpp"
#include "shell/core/fatal.hpp"
#include "shell/core/platform.hpp"
#include "shell/core/sodium.hpp"

namespace shell::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// libsodium refusing a hash of the size it offers is a broken library: a program error.
[[noreturn]] void blake2b_failed() { fatal("BLAKE2b indisponível (libsodium)"); }

// Lines ended by "\n" (an "\r" before it is dropped); the last line may lack its "\n".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Windows line ends are accepted: "a\r\nb" splits into "a" and "b".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // The loop stops once nothing is left after a newline, so "a\nb\n" gives two lines, not a
    // trailing empty third.
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// Strict standard base64 of exactly `N` bytes.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> base64_exact(std::string_view text) {
  std::array<std::uint8_t, N> out{};
  if (!base64_decode_into(text, out)) return std::nullopt;
  return out;
}

}  // namespace

Result<PublicKey> read_public_key_setting(std::string_view base64_of_file) {
  auto file = base64_decode(base64_of_file);
  if (!file) return error("the update public key is not base64");
  return read_public_key_file(*file);
}

Result<PublicKey> read_public_key_file(std::string_view file) {
  auto lines = split_lines(file);
  // One trailing newline is fine, but "a\nb\n\n" splits into three lines (the last empty) and is
  // refused.
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted))
    return error("the update public key is not a minisign public key file");
  // The 42 bytes are 2 algorithm bytes, an 8-byte key id and a 32-byte Ed25519 key, copied out at
  // offsets 2 and 10 below.
  auto raw = base64_exact<42>(lines[1]);
  if (!raw) return error("the update public key is not a minisign public key file");
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return error("the update public key is not an Ed25519 minisign key");
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

Result<Signature> read_signature(std::string_view file) {
  auto lines = split_lines(file);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return error("the update signature is not a minisign signature file");
  // The 74 bytes are 2 algorithm bytes, an 8-byte key id and a 64-byte signature; the global
  // signature alone is 64 bytes.
  auto raw = base64_exact<74>(lines[1]);
  auto global = base64_exact<64>(lines[3]);
  if (!raw || !global) return error("the update signature is not a minisign signature file");
  // "Ed" is tested before the general check so that the legacy form gets its own message; only
  // "ED" gets past both checks.
  if ((*raw)[0] == 'E' && (*raw)[1] == 'd')
    return error("the update signature is a legacy (not prehashed) minisign signature");
  if ((*raw)[0] != 'E' || (*raw)[1] != 'D') return error("the update signature uses an unknown algorithm");
  Signature sig;
  std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  // The prefix is dropped, and exactly these bytes enter the global check, so changing them here
  // would make valid signatures fail.
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  sig.global_signature = *global;
  return sig;
}

Blake2b512::Blake2b512() {
  sodium_ready();
  // A null key of length 0 gives unkeyed BLAKE2b with a 64-byte output, which is the digest that
  // "ED" signatures sign.
  if (crypto_generichash_init(&state_, nullptr, 0, 64) != 0) blake2b_failed();
}

void Blake2b512::update(const void* data, std::size_t size) {
  if (crypto_generichash_update(&state_, static_cast<const unsigned char*>(data), size) != 0) blake2b_failed();
}

std::array<std::uint8_t, 64> Blake2b512::finish() {
  std::array<std::uint8_t, 64> out{};
  if (crypto_generichash_final(&state_, out.data(), out.size()) != 0) blake2b_failed();
  return out;
}

Result<void> verify_digest(const PublicKey& key, const Signature& signature,
                           const std::array<std::uint8_t, 64>& digest) {
  sodium_ready();
  // The key id is compared first so that a file signed with another key gets its own message
  // instead of a generic mismatch.
  if (key.key_id != signature.key_id) return error("the update is signed by another key than the configured one");
  if (crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data()) != 0)
    return error("the update's signature does not match the downloaded file");
  // The global message is the 64 signature bytes followed by the comment bytes; a 10-character
  // comment gives 74 bytes.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
    return error("the update signature's trusted comment does not verify");
  return {};
}

Result<void> verify_file(const PublicKey& key, std::string_view signature_file, const std::filesystem::path& path) {
  auto sig = read_signature(signature_file);
  if (!sig) return error(sig.take_error());
  // The deleter closes the file on every return path below.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) return error(platform::errno_text(errno));
  Blake2b512 hash;
  std::vector<char> buf(1 << 16);
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0) hash.update(buf.data(), n);
  // `fread` returns 0 both at end of file and on error; `ferror` tells them apart, so a read
  // failure is never checked as a shorter file.
  if (std::ferror(in.get())) return error(platform::errno_text(errno));
  return verify_digest(key, *sig, hash.finish());
}

}  // namespace shell::updater
