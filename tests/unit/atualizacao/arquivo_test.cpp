// File operations against real files: contents, digests and the system's error texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stop_token>

#include "apoio/arquivos_pasta.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "jogo/arquivo.hpp"
#include "jogo/atualizacao.hpp"
#include "jogo/digestos.hpp"
#include "shell/core/platform.hpp"

namespace fs = std::filesystem;

namespace {

using teste::escrever;

}  // namespace

TEST(ArquivoLocal, TextoDoErroDoSistema) {
  EXPECT_EQ(shell::platform::errno_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(shell::platform::errno_text(EACCES), "Permission denied (os error 13)");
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
  char bloco[4096];

  EXPECT_EQ(shell::platform::read_file(t / "grande", grande.size())->view(), grande);
  EXPECT_EQ(*jogo::sha256_de_arquivo(t / "grande", bloco), jogo::sha256_hex(grande));
  EXPECT_EQ(shell::platform::read_file(t / "vazio", 0)->view(), "");
  EXPECT_EQ(*jogo::sha256_de_arquivo(t / "vazio", bloco), jogo::sha256_hex(""));
  // A hash asked to stop gives nothing.
  std::stop_source parar;
  parar.request_stop();
  EXPECT_FALSE(jogo::sha256_de_arquivo(t / "grande", bloco, parar.get_token()));

#ifdef __linux__
  // A file longer than its size said when it was opened (here: one that claims 0) comes whole.
  const auto status = shell::platform::read_file("/proc/self/status", 1 << 20);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(status->view().starts_with("Name:")) << status->view();
  EXPECT_NE(status->view().find("\nVmRSS:"), std::string::npos) << status->view();
  // Such a file is still read only up to the bound: one byte past it is an error.
  const std::size_t n = status->size();
  EXPECT_EQ(shell::platform::read_file("/proc/self/status", n / 2).error(),
            "file grew past its bound while it was read");
  EXPECT_EQ(shell::platform::read_file("/proc/self/status", n + 4096)->view().substr(0, 5), "Name:");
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
  char bloco[4096];
  for (const auto& c : casos) {
    auto r = shell::platform::read_file(t / c.nome, c.limite);
    ASSERT_FALSE(r.ok()) << c.nome;
    EXPECT_EQ(r.error(), c.erro) << c.nome;
    // The hash has no bound but the file's own size: of these, only "mil" is read.
    EXPECT_EQ(jogo::sha256_de_arquivo(t / c.nome, bloco).has_value(), c.limite == 999) << c.nome;
  }
  EXPECT_EQ(shell::platform::read_file(t / "mil", 1000)->size(), 1000u);
}

// The hash of a stored file reads it to its end, bounded by the size it had when it was opened:
// a file that grows while it is read is not taken as a whole.
TEST(ArquivoLocal, HashAteOFimDoArquivoComoFoiAberto) {
  teste::PastaTemporaria t;
  escrever(t / "cresce", std::string(100, 'x'));
  auto f = shell::platform::InputFile::open_at_size(t / "cresce");
  ASSERT_TRUE(f.ok()) << f.error();
  std::ofstream(t / "cresce", std::ios::binary | std::ios::app) << "y";
  char bloco[4096];
  auto n = f->read(bloco, sizeof bloco);
  ASSERT_FALSE(n.ok());
  EXPECT_EQ(n.error(), "file grew past its bound while it was read");

#ifdef __linux__
  // A file whose bytes outrun the size it claims (here 0) gives nothing.
  EXPECT_FALSE(jogo::sha256_de_arquivo("/proc/self/status", bloco));
#endif
}

TEST(ArquivoLocal, GravarTruncaEDizPorQueFalhou) {
  teste::PastaTemporaria t;
  escrever(t / "a", "conteúdo antigo e mais longo");
  ASSERT_TRUE(jogo::gravar_arquivo(t / "a", "novo").ok());
  EXPECT_EQ(shell::platform::read_file(t / "a", 100)->view(), "novo");

  EXPECT_EQ(jogo::gravar_arquivo(t / "não" / "a", "x").error(), "No such file or directory (os error 2)");
  fs::create_directory(t / "pasta");
  EXPECT_EQ(jogo::gravar_arquivo(t / "pasta", "x").error(), "Is a directory (os error 21)");

  // A FIFO without a reader: an error at once, not a wait for one.
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(jogo::gravar_arquivo(t / "fifo", "x").error(), "No such device or address (os error 6)");

  // A write that the device refuses.
  shell::platform::OutputFile cheio;
  ASSERT_TRUE(cheio.create("/dev/full").ok());
  EXPECT_EQ(cheio.write("x").error(), "No space left on device (os error 28)");
}
