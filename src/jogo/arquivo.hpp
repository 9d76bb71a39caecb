// File operations of the game module, each failure given as the system's own description:
// its message and its numeric code, e.g. "Permission denied (os error 13)".
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "jogo/resultado.hpp"

namespace jogo {

// "<system message> (os error <code>)".
std::string texto_erro_sistema(const std::error_code& ec);
std::string texto_erro_sistema(int codigo_errno);

// The whole file as bytes, or its file-system text.
Resultado<std::string> ler_arquivo(const std::filesystem::path& caminho);

// The SHA-256 of the whole file in lower-case hex, read in blocks; nothing when any read fails
// (missing, unreadable, a folder).
std::optional<std::string> sha256_de_arquivo(const std::filesystem::path& caminho);

// A file created or truncated for writing, each write going straight to the system (no buffer
// of our own). Closed by `fechar` or, ignoring the outcome, on destruction.
class ArquivoEscrita {
 public:
  ArquivoEscrita() = default;
  ArquivoEscrita(const ArquivoEscrita&) = delete;
  ArquivoEscrita& operator=(const ArquivoEscrita&) = delete;
  ~ArquivoEscrita();

  Resultado<void> criar(const std::filesystem::path& caminho);
  // Writes all of `bytes`.
  Resultado<void> escrever(std::string_view bytes);
  Resultado<void> fechar();

 private:
  std::FILE* f_ = nullptr;
};

// Creates or truncates `caminho` and writes `bytes` whole.
Resultado<void> gravar_arquivo(const std::filesystem::path& caminho, std::string_view bytes);

}  // namespace jogo
