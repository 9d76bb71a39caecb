/*
 * Stages and installs a new executable on POSIX. create_staged_file opens a new, randomly named
 * hidden file in the given folder. StagedFile removes that file unless keep was called.
 * remove_stale_staged_files deletes leftovers that match the same name pattern. install_executable
 * makes the staged file executable, syncs it and renames it over the target.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "shell/core/platform.hpp"
#include "shell/plugins/updater/install.hpp"

namespace shell::updater {
namespace {

constexpr std::size_t kSuffixDigits = 16;  // 8 random bytes in hexadecimal
constexpr std::string_view kStagedEnd = ".update";

// "." + stem + "." + 16 lower-case hexadecimal digits + ".update"
bool is_staged_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || !name.ends_with(kStagedEnd)) return false;
  name.remove_prefix(prefix.size());
  name.remove_suffix(kStagedEnd.size());
  // Only lower-case digits pass, as create_staged_file writes them. With stem "app",
  // ".app.00ff00ff00ff00ff.update" matches and ".app.00FF00FF00FF00FF.update" does not.
  return name.size() == kSuffixDigits &&
         std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path(std::exchange(other.path, {})), file(std::move(other.file)), keep_(other.keep_) {}

StagedFile::~StagedFile() {
  file.reset();
  if (!keep_ && !path.empty()) ::unlink(path.c_str());
}

std::filesystem::path StagedFile::keep() {
  keep_ = true;
  return path;
}

Result<std::filesystem::path> current_executable() {
  std::string buf(PATH_MAX, '\0');
  // readlink writes no terminating NUL, so the string is cut to the length it returns.
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n < 0) return error(platform::errno_text(errno));
  buf.resize(static_cast<std::size_t>(n));
  // After an install in this run the old inode is gone and the kernel says so; the path is
  // still the one to replace.
  constexpr std::string_view deleted = " (deleted)";
  if (buf.ends_with(deleted)) buf.resize(buf.size() - deleted.size());
  return std::filesystem::path(buf);
}

Result<StagedFile> create_staged_file(const std::filesystem::path& folder, std::string_view stem) {
  auto random = shell::platform::random_bytes(8);
  if (!random) return error(random.take_error());
  static constexpr char digits[] = "0123456789abcdef";
  std::string suffix;
  for (auto b : *random) {
    // The high nibble comes first, so the byte 0x3c gives "3c"; 8 bytes make the 16 digits
    // is_staged_name expects.
    suffix += digits[b >> 4];
    suffix += digits[b & 15];
  }
  StagedFile staged;
  const auto path = folder / ("." + std::string(stem) + "." + suffix + std::string(kStagedEnd));
  // O_EXCL makes the open fail when the name exists, so an existing file is never reused. Mode
  // 0600 keeps the file private until install sets 0755.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return error(platform::errno_text(errno));
  staged.path = path;  // from here on the file is removed on failure
  staged.file.reset(::fdopen(fd, "wb"));
  // The fd is closed here, and staged's destructor still removes the file because its path is set.
  if (!staged.file) {
    int e = errno;
    ::close(fd);
    return error(platform::errno_text(e));
  }
  return staged;
}

void remove_stale_staged_files(const std::filesystem::path& executable, std::span<const std::filesystem::path> in_use) {
  const std::string prefix = "." + executable.filename().string() + ".";
  // The names are gathered first, so that removing does not disturb the listing.
  std::vector<std::filesystem::path> stale;
  std::error_code ec;
  std::filesystem::directory_iterator it(executable.parent_path(), ec);
  for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (!is_staged_name(it->path().filename().string(), prefix)) continue;
    // in_use is compared by path value, so an entry must be spelled as parent_path() / filename to
    // match.
    if (std::find(in_use.begin(), in_use.end(), it->path()) != in_use.end()) continue;
    std::error_code type_ec;
    // Symlinks, non-regular files and entries whose type cannot be read are all skipped.
    if (it->symlink_status(type_ec).type() != std::filesystem::file_type::regular) continue;
    stale.push_back(it->path());
  }
  for (const auto& p : stale) ::unlink(p.c_str());
}

Result<void> install_executable(const std::filesystem::path& staged, const std::filesystem::path& target) {
  auto fail = [&](int e) -> Result<void> {
    ::unlink(staged.c_str());
    return error(platform::errno_text(e));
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
  // Until this rename succeeds the target is untouched; each error path removes the staged file
  // through fail.
  if (::rename(staged.c_str(), target.c_str()) != 0) return fail(errno);
  // The folder is synced so that the rename itself is on disk. If the folder cannot be opened, the
  // install still succeeds.
  int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace shell::updater
