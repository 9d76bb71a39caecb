// Files on Windows: only files on disk are read, within their bound; the system's texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/core/platform.hpp"

namespace {

namespace fs = std::filesystem;
using shell::platform::InputFile;
using shell::platform::OutputFile;
using shell::platform::read_file;

// A fresh folder under the temporary folder, removed at the end.
class Pasta {
 public:
  Pasta() : p_(fs::temp_directory_path() / ("torvanel-arquivos-" + std::to_string(GetCurrentProcessId()))) {
    fs::remove_all(p_);
    fs::create_directories(p_);
  }
  ~Pasta() {
    std::error_code ec;
    fs::remove_all(p_, ec);
  }
  fs::path operator/(const char* nome) const { return p_ / nome; }

 private:
  fs::path p_;
};

TEST(ErrnoText, TheCRuntimeTextNotAWin32One) {
  // Code 2 read as a Win32 error would be "the system cannot find the file specified"; 13, "the
  // data is invalid".
  EXPECT_EQ(shell::platform::errno_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(shell::platform::errno_text(EACCES), "Permission denied (os error 13)");
}

TEST(ReadFile, OnlyFilesOnDiskWithinTheBound) {
  Pasta t;
  std::ofstream(t / "mil", std::ios::binary) << std::string(1000, 'x');
  fs::create_directory(t / "pasta");
  EXPECT_EQ(read_file(t / "mil", 1000)->size(), 1000u);
  EXPECT_EQ(read_file(t / "mil", 999).error(), "file larger than 999 bytes");
  // The NUL device under a folder's name is a device, not a file on disk.
  EXPECT_EQ(read_file(t / "NUL", 1000).error(), "not a regular file");
  // The system's text with the Win32 code: file not found, access denied (a folder).
  const std::string falta = read_file(t / "falta", 1000).error();
  EXPECT_TRUE(falta.size() > 14 && falta.ends_with(" (os error 2)")) << falta;
  const std::string pasta = read_file(t / "pasta", 1000).error();
  EXPECT_TRUE(pasta.size() > 14 && pasta.ends_with(" (os error 5)")) << pasta;
}

TEST(OutputFile, CreatesTruncatesAndSaysWhyNot) {
  Pasta t;
  std::ofstream(t / "a", std::ios::binary) << "conteúdo antigo e mais longo";
  OutputFile f;
  ASSERT_TRUE(f.create(t / "a").ok());
  ASSERT_TRUE(f.write("novo").ok());
  ASSERT_TRUE(f.close().ok());
  EXPECT_EQ(read_file(t / "a", 100)->view(), "novo");
  auto r = f.create(t / "falta" / "a");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().ends_with(" (os error 3)")) << r.error();
}

}  // namespace
