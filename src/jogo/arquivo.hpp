// File operations of the game module, each failure given as the system's own description:
// its message and its numeric code, e.g. "Permission denied (os error 13)".
//
// Every file of the game folder is outside input: it is read only when it is a regular file,
// opened without blocking (a FIFO, a device or a link to one is refused, never waited on), and
// never beyond a bound: the caller's, or the file's own size when it was opened. Whole files
// are read with shell::platform::read_file, which keeps those rules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>

#include "jogo/resultado.hpp"
#include "shell/core/platform.hpp"

namespace jogo {

// A file-system outcome without a value: success, or its text "<message> (os error <code>)".
Resultado<void> erro_em_texto(const std::error_code& ec);

// The SHA-256 of a regular file of any size in lower-case hex, read to its end through `bloco`
// (the caller's buffer, so that memory does not grow with the file). Nothing when it cannot be
// read whole as it was opened: missing, not a regular file, a read error, grown past its size at
// opening while it was read; nor once `parar` is requested.
std::optional<std::string> sha256_de_arquivo(const std::filesystem::path& caminho, std::span<char> bloco,
                                             std::stop_token parar = {});

// Creates or truncates `caminho` and writes `bytes` whole.
Resultado<void> gravar_arquivo(const std::filesystem::path& caminho, std::string_view bytes);

}  // namespace jogo
