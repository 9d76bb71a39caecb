#include "jogo/arquivo.hpp"

#include <cerrno>
#include <memory>

#include "jogo/digestos.hpp"

namespace jogo {
namespace {

std::FILE* abrir(const std::filesystem::path& caminho, const char* modo) {
#ifdef _WIN32
  std::wstring m(modo, modo + std::char_traits<char>::length(modo));
  return ::_wfopen(caminho.c_str(), m.c_str());
#else
  return std::fopen(caminho.c_str(), modo);
#endif
}

// errno of the failed call, never 0 (a short read or write without errno counts as EIO).
int erro_atual() { return errno != 0 ? errno : EIO; }

struct Fechar {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using ArquivoLido = std::unique_ptr<std::FILE, Fechar>;

}  // namespace

std::string texto_erro_sistema(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

std::string texto_erro_sistema(int codigo_errno) {
  return texto_erro_sistema(std::error_code(codigo_errno, std::system_category()));
}

Resultado<std::string> ler_arquivo(const std::filesystem::path& caminho) {
  errno = 0;
  ArquivoLido f(abrir(caminho, "rb"));
  if (!f) return error(texto_erro_sistema(erro_atual()));
  // Read straight into one buffer of the file's size (plus one byte, so that the end shows in the
  // same read): a large file is neither copied nor regrown. A file that grows meanwhile still
  // comes whole, the buffer doubling as needed.
  std::setvbuf(f.get(), nullptr, _IONBF, 0);
  std::error_code ec;
  const std::uintmax_t tamanho = std::filesystem::file_size(caminho, ec);
  std::string bytes(ec ? std::size_t{64 * 1024} : static_cast<std::size_t>(tamanho) + 1, '\0');
  std::size_t lidos = 0;
  for (;;) {
    if (lidos == bytes.size()) bytes.resize(2 * bytes.size());
    errno = 0;
    const std::size_t pedidos = bytes.size() - lidos;
    const std::size_t n = std::fread(bytes.data() + lidos, 1, pedidos, f.get());
    lidos += n;
    if (n < pedidos) {
      if (std::ferror(f.get())) return error(texto_erro_sistema(erro_atual()));
      bytes.resize(lidos);
      return bytes;
    }
  }
}

std::optional<std::string> sha256_de_arquivo(const std::filesystem::path& caminho) {
  ArquivoLido f(abrir(caminho, "rb"));
  if (!f) return std::nullopt;
  std::setvbuf(f.get(), nullptr, _IONBF, 0);
  constexpr std::size_t kBloco = 1 << 20;
  std::unique_ptr<char[]> bloco(new char[kBloco]);
  Sha256 h;
  for (;;) {
    const std::size_t n = std::fread(bloco.get(), 1, kBloco, f.get());
    h.atualizar(std::string_view(bloco.get(), n));
    if (n < kBloco) {
      if (std::ferror(f.get())) return std::nullopt;
      return h.fim();
    }
  }
}

ArquivoEscrita::~ArquivoEscrita() {
  if (f_ != nullptr) std::fclose(f_);
}

Resultado<void> ArquivoEscrita::criar(const std::filesystem::path& caminho) {
  if (f_ != nullptr) std::fclose(f_);
  errno = 0;
  f_ = abrir(caminho, "wb");
  if (f_ == nullptr) return error(texto_erro_sistema(erro_atual()));
  std::setvbuf(f_, nullptr, _IONBF, 0);
  return {};
}

Resultado<void> ArquivoEscrita::escrever(std::string_view bytes) {
  if (bytes.empty()) return {};
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) {
    return error(texto_erro_sistema(erro_atual()));
  }
  return {};
}

Resultado<void> ArquivoEscrita::fechar() {
  if (f_ == nullptr) return {};
  errno = 0;
  const int r = std::fclose(f_);
  f_ = nullptr;
  if (r != 0) return error(texto_erro_sistema(erro_atual()));
  return {};
}

Resultado<void> gravar_arquivo(const std::filesystem::path& caminho, std::string_view bytes) {
  ArquivoEscrita f;
  if (auto r = f.criar(caminho); !r) return r;
  if (auto r = f.escrever(bytes); !r) return r;
  return f.fechar();
}

}  // namespace jogo
