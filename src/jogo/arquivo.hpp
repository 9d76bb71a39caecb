// File operations of the game module, each failure given as the system's own description:
// its message and its numeric code, e.g. "Permission denied (os error 13)".
//
// Every file of the game folder is outside input: it is read only when it is a regular file,
// opened without blocking (a FIFO, a device or a link to one is refused, never waited on), and
// never beyond a bound that the caller gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "jogo/resultado.hpp"
#include "shell/core/platform.hpp"

namespace jogo {

// "<system message> (os error <code>)".
std::string texto_erro_sistema(const std::error_code& ec);
// The same for a C runtime errno value.
std::string texto_erro_sistema(int codigo_errno);

// The whole of a regular file of at most `limite` bytes, or why it could not be read: the
// system's text, "not a regular file" or "file larger than <limite> bytes". A large file comes in
// pages that the system may back with huge pages (shell::ByteBuffer).
Resultado<shell::ByteBuffer> ler_arquivo(const std::filesystem::path& caminho, std::uint64_t limite);

// The SHA-256 of a regular file of at most `limite` bytes in lower-case hex, read in blocks;
// nothing when it cannot be read whole (missing, not a regular file, too large, a read error).
std::optional<std::string> sha256_de_arquivo(const std::filesystem::path& caminho, std::uint64_t limite);

// A file created or truncated for writing, each write going straight to the system (no buffer
// of our own). Closed by `fechar` or, ignoring the outcome, on destruction.
class ArquivoEscrita {
 public:
  Resultado<void> criar(const std::filesystem::path& caminho);
  // Writes all of `bytes`.
  Resultado<void> escrever(std::string_view bytes);
  Resultado<void> fechar();

 private:
  shell::platform::OutputFile f_;
};

// Creates or truncates `caminho` and writes `bytes` whole.
Resultado<void> gravar_arquivo(const std::filesystem::path& caminho, std::string_view bytes);

}  // namespace jogo
