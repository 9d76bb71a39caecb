#include "jogo/arquivo.hpp"

#include <memory>

#include "jogo/digestos.hpp"

namespace jogo {

std::string texto_erro_sistema(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

std::string texto_erro_sistema(int codigo_errno) { return shell::platform::errno_text(codigo_errno); }

Resultado<shell::ByteBuffer> ler_arquivo(const std::filesystem::path& caminho, std::uint64_t limite) {
  return shell::platform::read_file(caminho, limite);
}

std::optional<std::string> sha256_de_arquivo(const std::filesystem::path& caminho, std::uint64_t limite) {
  auto f = shell::platform::InputFile::open(caminho, limite);
  if (!f) return std::nullopt;
  constexpr std::size_t kBloco = 1 << 20;
  std::unique_ptr<char[]> bloco(new char[kBloco]);
  Sha256 h;
  for (;;) {
    auto n = f->read(bloco.get(), kBloco);
    if (!n) return std::nullopt;
    if (*n == 0) return h.fim();
    h.atualizar(std::string_view(bloco.get(), *n));
  }
}

Resultado<void> ArquivoEscrita::criar(const std::filesystem::path& caminho) { return f_.create(caminho); }

Resultado<void> ArquivoEscrita::escrever(std::string_view bytes) { return f_.write(bytes); }

Resultado<void> ArquivoEscrita::fechar() { return f_.close(); }

Resultado<void> gravar_arquivo(const std::filesystem::path& caminho, std::string_view bytes) {
  ArquivoEscrita f;
  if (auto r = f.criar(caminho); !r) return r;
  if (auto r = f.escrever(bytes); !r) return r;
  return f.fechar();
}

}  // namespace jogo
