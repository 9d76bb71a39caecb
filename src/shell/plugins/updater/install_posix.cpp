#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "shell/core/platform.hpp"
#include "shell/plugins/updater/install.hpp"
#include "shell/plugins/updater/os_error.hpp"

namespace shell::updater {

Result<std::filesystem::path> current_executable() {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n < 0) return error(os_error(errno));
  buf.resize(static_cast<std::size_t>(n));
  // After an install in this run the old inode is gone and the kernel says so; the path is
  // still the one to replace.
  constexpr std::string_view deleted = " (deleted)";
  if (buf.ends_with(deleted)) buf.resize(buf.size() - deleted.size());
  return std::filesystem::path(buf);
}

Result<StagedFile> create_staged_file(const std::filesystem::path& folder, std::string_view stem) {
  auto random = shell::platform::random_bytes(8);
  if (!random) return Error{random.take_error()};
  static constexpr char digits[] = "0123456789abcdef";
  std::string suffix;
  for (auto b : *random) {
    suffix += digits[b >> 4];
    suffix += digits[b & 15];
  }
  StagedFile staged;
  staged.path = folder / ("." + std::string(stem) + "." + suffix + ".update");
  int fd = ::open(staged.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return error(os_error(errno));
  staged.file.reset(::fdopen(fd, "wb"));
  if (!staged.file) {
    int e = errno;
    ::close(fd);
    ::unlink(staged.path.c_str());
    return error(os_error(e));
  }
  return staged;
}

Result<void> install_executable(const std::filesystem::path& staged,
                                const std::filesystem::path& target) {
  auto fail = [&](int e) -> Result<void> {
    ::unlink(staged.c_str());
    return error(os_error(e));
  };
  int fd = ::open(staged.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  // Data on disk before the name points at it, so a crash cannot leave a truncated program.
  if (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0) {
    int e = errno;
    ::close(fd);
    return fail(e);
  }
  ::close(fd);
  if (::rename(staged.c_str(), target.c_str()) != 0) return fail(errno);
  int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace shell::updater
