// File operations against real files: contents, digests and the system's error texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "apoio/pasta_temporaria.hpp"
#include "jogo/arquivo.hpp"
#include "jogo/atualizacao.hpp"
#include "jogo/digestos.hpp"

namespace fs = std::filesystem;

namespace {

void escrever(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

}  // namespace

TEST(ArquivoLocal, TextoDoErroDoSistema) {
  EXPECT_EQ(jogo::texto_erro_sistema(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(jogo::texto_erro_sistema(EACCES), "Permission denied (os error 13)");
  EXPECT_TRUE(jogo::erro_em_texto(std::error_code()).ok());
  auto r = jogo::erro_em_texto(std::make_error_code(std::errc::is_a_directory));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Is a directory (os error 21)");
}

TEST(ArquivoLocal, LerEHashDeArquivos) {
  teste::PastaTemporaria t;
  // A file larger than one read block, with every byte value, and an empty one.
  std::string grande;
  for (int i = 0; i < 3 * (1 << 20) + 7; ++i) grande.push_back(static_cast<char>(i * 31));
  escrever(t / "grande", grande);
  escrever(t / "vazio", "");

  EXPECT_EQ(jogo::ler_arquivo(t / "grande", grande.size())->view(), grande);
  EXPECT_EQ(*jogo::sha256_de_arquivo(t / "grande", grande.size()), jogo::sha256_hex(grande));
  EXPECT_EQ(jogo::ler_arquivo(t / "vazio", 0)->view(), "");
  EXPECT_EQ(*jogo::sha256_de_arquivo(t / "vazio", 0), jogo::sha256_hex(""));

#ifdef __linux__
  // A file longer than its size said when it was opened (here: one that claims 0) comes whole.
  const auto status = jogo::ler_arquivo("/proc/self/status", 1 << 20);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(status->view().starts_with("Name:")) << status->view();
  EXPECT_NE(status->view().find("\nVmRSS:"), std::string::npos) << status->view();
  // Such a file is still read only up to the bound: one byte past it is an error.
  const std::size_t n = status->size();
  EXPECT_EQ(jogo::ler_arquivo("/proc/self/status", n / 2).error(), "file grew past its bound while it was read");
  EXPECT_EQ(jogo::ler_arquivo("/proc/self/status", n + 4096)->view().substr(0, 5), "Name:");
#endif
}

// Only regular files within the bound are read. A FIFO or a link to an endless device is
// refused at once: never waited on in open, never read without end.
TEST(ArquivoLocal, SoArquivoComumDentroDoLimite) {
  teste::PastaTemporaria t;
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", t / "zero");
  fs::create_symlink(t / "fifo", t / "link-fifo");
  fs::create_directory(t / "pasta");
  escrever(t / "mil", std::string(1000, 'x'));
  const struct {
    const char* nome;
    std::uint64_t limite;
    const char* erro;
  } casos[] = {
      {"fifo", 1 << 20, "not a regular file"},
      {"link-fifo", 1 << 20, "not a regular file"},
      {"zero", 1 << 20, "not a regular file"},
      {"pasta", 1 << 20, "Is a directory (os error 21)"},
      {"falta", 1 << 20, "No such file or directory (os error 2)"},
      {"mil", 999, "file larger than 999 bytes"},
  };
  for (const auto& c : casos) {
    auto r = jogo::ler_arquivo(t / c.nome, c.limite);
    ASSERT_FALSE(r.ok()) << c.nome;
    EXPECT_EQ(r.error(), c.erro) << c.nome;
    EXPECT_FALSE(jogo::sha256_de_arquivo(t / c.nome, c.limite)) << c.nome;
  }
  EXPECT_EQ(jogo::ler_arquivo(t / "mil", 1000)->size(), 1000u);
  EXPECT_TRUE(jogo::sha256_de_arquivo(t / "mil", 1000));
}

TEST(ArquivoLocal, GravarTruncaEDizPorQueFalhou) {
  teste::PastaTemporaria t;
  escrever(t / "a", "conteúdo antigo e mais longo");
  ASSERT_TRUE(jogo::gravar_arquivo(t / "a", "novo").ok());
  EXPECT_EQ(jogo::ler_arquivo(t / "a", 100)->view(), "novo");

  EXPECT_EQ(jogo::gravar_arquivo(t / "não" / "a", "x").error(), "No such file or directory (os error 2)");
  fs::create_directory(t / "pasta");
  EXPECT_EQ(jogo::gravar_arquivo(t / "pasta", "x").error(), "Is a directory (os error 21)");

  // A FIFO without a reader: an error at once, not a wait for one.
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(jogo::gravar_arquivo(t / "fifo", "x").error(), "No such device or address (os error 6)");

  // A write that the device refuses.
  jogo::ArquivoEscrita cheio;
  ASSERT_TRUE(cheio.criar("/dev/full").ok());
  EXPECT_EQ(cheio.escrever("x").error(), "No space left on device (os error 28)");
}
