// Files on Windows: only files on disk are read, within their bound; the system's texts; the
// exclusive file lock against a second handle and a second process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "../../apoio/plataforma_comum.hpp"
#include "shell/core/platform.hpp"

namespace {

namespace fs = std::filesystem;
using shell::platform::FileLock;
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

TEST(ErrorText, AnErrorCodeByItsCategory) {
  // An errno value keeps the C runtime's text; a system error has the system's text for its Win32
  // code, the same as the platform's own file errors (5: access denied, here to a folder).
  EXPECT_EQ(shell::platform::error_text(std::make_error_code(std::errc::no_such_file_or_directory)),
            "No such file or directory (os error 2)");
  Pasta t;
  fs::create_directory(t / "pasta");
  EXPECT_EQ(shell::platform::error_text(std::error_code(ERROR_ACCESS_DENIED, std::system_category())),
            read_file(t / "pasta", 1000).error());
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

TEST(InputFile, OpenAtSizeReadsToTheEndAsOpened) {
  Pasta t;
  std::ofstream(t / "cem", std::ios::binary) << std::string(100, 'x');
  char buf[4096];
  {
    auto f = InputFile::open_at_size(t / "cem");
    ASSERT_TRUE(f.ok()) << f.error();
    EXPECT_EQ(*f->read(buf, sizeof buf), 100u);
    EXPECT_EQ(*f->read(buf, sizeof buf), 0u);
  }
  // Grown while open: the read fails rather than return more than the size at opening.
  auto f = InputFile::open_at_size(t / "cem");
  ASSERT_TRUE(f.ok()) << f.error();
  std::ofstream(t / "cem", std::ios::binary | std::ios::app) << "y";
  auto n = f->read(buf, sizeof buf);
  ASSERT_FALSE(n.ok());
  EXPECT_EQ(n.error(), "file grew past its bound while it was read");
  EXPECT_EQ(InputFile::open_at_size(t / "NUL").error(), "not a regular file");
}

TEST(Machine, CoresAndStorage) {
  EXPECT_GE(shell::platform::available_cores(), 1u);
  // A share that does not exist has no volume: unknown, so no.
  EXPECT_FALSE(shell::platform::storage_rotates(L"\\\\no-such-host\\share\\x"));
}

TEST(RemoveFile, RemovesAFileAndLeavesWhatItCannot) {
  Pasta t;
  teste::verificar_remove_file(t / "");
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

// lock_holder.exe (beside this test) on `file`, its stdout on a pipe; ended and closed at the end.
class Holder {
 public:
  explicit Holder(const fs::path& file, bool hold = false) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE write = nullptr;
    if (!CreatePipe(&read_, &write, &sa, 0)) throw std::runtime_error("CreatePipe");
    SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    wchar_t self[MAX_PATH];
    const fs::path exe = fs::path(std::wstring(self, GetModuleFileNameW(nullptr, self, MAX_PATH))).parent_path() /
                         L"windows_lock_holder.exe";
    std::wstring line = L"\"" + exe.wstring() + L"\" \"" + file.wstring() + L"\"" + (hold ? L" hold" : L"");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const BOOL ok = CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi_);
    CloseHandle(write);
    if (!ok) throw std::runtime_error("CreateProcessW");
    CloseHandle(pi_.hThread);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  ~Holder() {
    TerminateProcess(pi_.hProcess, 1);
    WaitForSingleObject(pi_.hProcess, INFINITE);
    CloseHandle(pi_.hProcess);
    CloseHandle(read_);
  }

  // The next line of its output, without the line end (the C runtime writes "\r\n"); empty at
  // the end of the output.
  std::string line() {
    std::string s;
    char c = 0;
    DWORD n = 0;
    while (ReadFile(read_, &c, 1, &n, nullptr) && n == 1 && c != '\n') {
      if (c != '\r') s += c;
    }
    return s;
  }
  // Waits for its end: its exit status.
  DWORD status() {
    WaitForSingleObject(pi_.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }
  void kill() {
    TerminateProcess(pi_.hProcess, 9);
    WaitForSingleObject(pi_.hProcess, INFINITE);
  }

 private:
  PROCESS_INFORMATION pi_{};
  HANDLE read_ = nullptr;
};

// Held by one handle, refused to a second one in this process and to another process; free for
// both once let go. The file stays.
TEST(FileLock, OneHolderAtATime) {
  Pasta t;
  const fs::path file = t / "atualizacao.trava";
  {
    auto held = FileLock::try_exclusive(file);
    ASSERT_TRUE(held.ok()) << held.error();
    ASSERT_TRUE(held->has_value());
    auto second = FileLock::try_exclusive(file);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_FALSE(second->has_value());
    EXPECT_EQ(Holder(file).status(), 3u);
  }
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(Holder(file).status(), 0u);
  auto again = FileLock::try_exclusive(file);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(again->has_value());
}

// A holder that is killed leaves the lock free.
TEST(FileLock, GoesWithAKilledHolder) {
  Pasta t;
  const fs::path file = t / "atualizacao.trava";
  Holder holder(file, true);
  ASSERT_EQ(holder.line(), "locked");
  auto refused = FileLock::try_exclusive(file);
  ASSERT_TRUE(refused.ok()) << refused.error();
  EXPECT_FALSE(refused->has_value());
  holder.kill();
  auto taken = FileLock::try_exclusive(file);
  ASSERT_TRUE(taken.ok()) << taken.error();
  EXPECT_TRUE(taken->has_value());
}

// What is no lock file: a folder (access denied), a device, a path through a missing folder.
TEST(FileLock, OnlyAFileOnDisk) {
  Pasta t;
  fs::create_directory(t / "pasta");
  EXPECT_TRUE(FileLock::try_exclusive(t / "pasta").error().ends_with(" (os error 5)"));
  EXPECT_EQ(FileLock::try_exclusive(t / "NUL").error(), "not a regular file");
  EXPECT_TRUE(FileLock::try_exclusive(t / "falta" / "x").error().ends_with(" (os error 3)"));
}

}  // namespace
