// Staging and installing a new executable on POSIX systems: the package is downloaded into a file
// beside the running executable and, once verified, renamed over it in one step.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "shell/core/result.hpp"

namespace shell::updater {

// The path of the running executable.
Result<std::filesystem::path> current_executable();

// A new, empty file in `folder` whose name begins with "." + `stem` and ends in ".update", open
// for writing. Fails with the system's text when the folder cannot be written.
struct StagedFile {
  std::filesystem::path path;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
};
Result<StagedFile> create_staged_file(const std::filesystem::path& folder, std::string_view stem);

// Makes `staged` executable and renames it over `target` (same folder, so the rename is atomic:
// `target` is either the old or the new program, never a part). On any failure `target` is left
// as it was and `staged` is removed.
Result<void> install_executable(const std::filesystem::path& staged,
                                const std::filesystem::path& target);

}  // namespace shell::updater
