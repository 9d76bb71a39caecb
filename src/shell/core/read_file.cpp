// The whole-file reader and the bound of a file by its own size, the same on every platform:
// InputFile does the system's part.
#include <algorithm>
#include <cstring>
#include <limits>

#include "shell/core/platform.hpp"

namespace shell::platform {

Result<InputFile> InputFile::open_at_size(const std::filesystem::path& path) {
  auto f = open(path, std::numeric_limits<std::uint64_t>::max());
  if (f) f->left_ = f->size_;
  return f;
}

Result<ByteBuffer> read_file(const std::filesystem::path& path, std::uint64_t max_size) {
  auto f = InputFile::open(path, max_size);
  if (!f) return error(f.take_error());
  // The size at opening is only a guess (the file may change), never above the bound. The buffer
  // takes exactly that much; once it is full, a small read tells the end of the file from a file
  // that has grown, which then grows the buffer, never past the bound.
  ByteBuffer bytes(static_cast<std::size_t>(f->size()));
  std::size_t filled = 0;
  for (;;) {
    if (filled < bytes.size()) {
      auto n = f->read(bytes.data() + filled, bytes.size() - filled);
      if (!n) return error(n.take_error());
      if (*n == 0) break;
      filled += *n;
      continue;
    }
    char more[4096];
    auto n = f->read(more, sizeof more);
    if (!n) return error(n.take_error());
    if (*n == 0) break;
    // InputFile never returns more than max_size bytes in all, so this room is enough.
    const std::uint64_t grown = std::max<std::uint64_t>(2 * std::uint64_t{bytes.size()}, 64 * 1024);
    bytes.resize(static_cast<std::size_t>(std::min(grown, max_size)));
    std::memcpy(bytes.data() + filled, more, *n);
    filled += *n;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace shell::platform
