/*
 * Hashes and writes whole files for the game module and turns error codes into text results; the
 * hash streams through the caller's buffer, so its memory stays fixed however large the file is.
 */
#include "jogo/arquivo.hpp"

#include "jogo/digestos.hpp"

namespace jogo {

Resultado<void> erro_em_texto(const std::error_code& ec) {
  if (!ec) return {};
  return error(shell::platform::error_text(ec));
}

std::optional<std::string> sha256_de_arquivo(const std::filesystem::path& caminho, std::span<char> bloco,
                                             std::stop_token parar) {
  // Opened bounded by the size at opening, so a file that grows while read fails instead of being
  // hashed past that size.
  auto f = shell::platform::InputFile::open_at_size(caminho);
  if (!f) return std::nullopt;
  Sha256 h;
  for (;;) {
    // Checked before each read, so a stop request ends a large file within one block.
    if (parar.stop_requested()) return std::nullopt;
    auto n = f->read(bloco.data(), bloco.size());
    if (!n) return std::nullopt;
    if (*n == 0) return h.fim();
    h.atualizar(std::string_view(bloco.data(), *n));
  }
}

Resultado<void> gravar_arquivo(const std::filesystem::path& caminho, std::string_view bytes) {
  shell::platform::OutputFile f;
  if (auto r = f.create(caminho); !r) return r;
  // Each step's failure is returned as it stands; after both succeed, the result of closing is the
  // result.
  if (auto r = f.write(bytes); !r) return r;
  return f.close();
}

}  // namespace jogo
