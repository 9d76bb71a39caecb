// The whole-file reader and the bound of a file by its own size, the same on every platform:
// InputFile does the system's part.
#include <algorithm>
#include <limits>

#include "shell/core/platform.hpp"

namespace shell::platform {

Result<InputFile> InputFile::open_at_size(const std::filesystem::path& path) {
  auto f = open(path, std::numeric_limits<std::uint64_t>::max());
  if (f) f->left_ = f->size_;
  return f;
}

Result<std::string> read_file(const std::filesystem::path& path, std::uint64_t max_size) {
  auto f = InputFile::open(path, max_size);
  if (!f) return error(f.take_error());
  std::string bytes;
  // The size at opening is only a guess (the file may change), never above the bound.
  bytes.resize(static_cast<std::size_t>(f->size()) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(std::max<std::size_t>(bytes.size() * 2, 64 * 1024));
    auto n = f->read(bytes.data() + filled, bytes.size() - filled);
    if (!n) return error(n.take_error());
    if (*n == 0) break;
    filled += *n;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace shell::platform
