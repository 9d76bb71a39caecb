// POSIX side of the platform interface (Linux).
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "shell/core/platform.hpp"
#include "shell/core/utf8.hpp"

namespace shell::platform {

std::optional<std::string> env_var(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  std::string s(v);
  if (!utf8_valid(s)) return std::nullopt;
  return s;
}

Result<std::filesystem::path> local_data_dir(std::string_view identifier) {
  // $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
  if (auto x = env_var("XDG_DATA_HOME"); x && !x->empty() && (*x)[0] == '/') {
    return std::filesystem::path(*x) / std::string(identifier);
  }
  if (auto h = env_var("HOME"); h && !h->empty()) {
    return std::filesystem::path(*h) / ".local" / "share" / std::string(identifier);
  }
  return error("unknown path");
}

Result<std::vector<std::uint8_t>> random_bytes(std::size_t n) {
  std::vector<std::uint8_t> buf(n, 0);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(buf.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      return error(std::string(std::strerror(e)) + " (os error " + std::to_string(e) + ")");
    }
    got += static_cast<std::size_t>(r);
  }
  return buf;
}

}  // namespace shell::platform
