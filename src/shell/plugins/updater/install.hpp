// Staging and installing a new executable on POSIX systems: the package is downloaded into a file
// beside the running executable and, once verified, renamed over it in one step.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "shell/core/result.hpp"

namespace shell::updater {

// The path of the running executable.
Result<std::filesystem::path> current_executable();

// A new, empty file in `folder` named "." + `stem` + "." + 16 hexadecimal digits + ".update",
// open for writing. Fails with the system's text when the folder cannot be written.
// The file is removed when its StagedFile goes, on every way out, unless `keep` was called.
class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();

  // The file stays on disk (closed when this goes) and its path is handed over.
  std::filesystem::path keep();

  std::filesystem::path path;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};

 private:
  bool keep_ = false;
};
Result<StagedFile> create_staged_file(const std::filesystem::path& folder, std::string_view stem);

// Removes the files that earlier downloads of `executable` staged beside it and left behind (a
// stopped download, a package never installed), all but those in `in_use`. Never fails: what
// cannot be removed stays.
void remove_stale_staged_files(const std::filesystem::path& executable, std::span<const std::filesystem::path> in_use);

// Makes `staged` executable and renames it over `target` (same folder, so the rename is atomic:
// `target` is either the old or the new program, never a part). On any failure `target` is left
// as it was and `staged` is removed.
Result<void> install_executable(const std::filesystem::path& staged, const std::filesystem::path& target);

}  // namespace shell::updater
