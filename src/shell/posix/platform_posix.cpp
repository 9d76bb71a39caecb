// POSIX side of the platform interface (Linux).
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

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

SchemeForm scheme_form() { return SchemeForm::own; }

namespace {

// The text of the call that just failed; a failure that set no errno counts as EIO.
Error last_error() { return error(errno_text(errno != 0 ? errno : EIO)); }

void* run_job(void* job) {
  (*static_cast<const std::function<void()>*>(job))();
  return nullptr;
}

}  // namespace

Result<InputFile> InputFile::open(const std::filesystem::path& path, std::uint64_t max_size) {
  // O_NONBLOCK: opening a FIFO without a writer, or some devices, would otherwise wait.
  errno = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return last_error();
  InputFile f(fd, 0, max_size);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return last_error();
  if (S_ISDIR(st.st_mode)) return error(errno_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return error("not a regular file");
  f.size_ = static_cast<std::uint64_t>(st.st_size);
  if (f.size_ > max_size) return error("file larger than " + std::to_string(max_size) + " bytes");
  return f;
}

void InputFile::close() noexcept {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

Result<std::size_t> InputFile::read(char* buf, std::size_t n) {
  // One byte beyond the bound is asked for, so that a file grown past it is seen.
  const std::size_t want = left_ < n ? static_cast<std::size_t>(left_) + 1 : n;
  for (;;) {
    errno = 0;
    const ssize_t r = ::read(static_cast<int>(handle_), buf, want);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return last_error();
    const auto got = static_cast<std::size_t>(r);
    if (got > left_) return error("file grew past its bound while it was read");
    left_ -= got;
    return got;
  }
}

void remove_file(const std::filesystem::path& path) noexcept { ::unlink(path.c_str()); }

Result<void> OutputFile::create(const std::filesystem::path& path) {
  (void)close();
  errno = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return last_error();
  handle_ = fd;
  return {};
}

Result<void> OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    errno = 0;
    const ssize_t r = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return last_error();
    bytes.remove_prefix(static_cast<std::size_t>(r));
  }
  return {};
}

Result<void> OutputFile::close() {
  if (handle_ == kClosed) return {};
  errno = 0;
  const int r = ::close(static_cast<int>(std::exchange(handle_, kClosed)));
  if (r != 0 && errno != EINTR) return last_error();
  return {};
}

Result<std::optional<FileLock>> FileLock::try_exclusive(const std::filesystem::path& path) {
  // Read-only is enough for flock, and opens a lock file that another user created. O_CLOEXEC:
  // a program started from this process must not keep the lock alive after this process lets
  // it go (flock belongs to the open file, which an inherited descriptor shares).
  errno = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return last_error();
  FileLock lock(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return last_error();
  if (!S_ISREG(st.st_mode)) return error("not a regular file");
  for (;;) {
    errno = 0;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::optional<FileLock>(std::move(lock));
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return std::optional<FileLock>();
    return last_error();
  }
}

void FileLock::release() noexcept {
  // Closing the only descriptor of the open file drops its lock.
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

unsigned available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

bool storage_rotates(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // The block device of the file system, as sysfs names it; a partition has no queue of its own,
  // so its disk's ("..") answers for it. A file system without a block device (tmpfs, NFS, a
  // btrfs subvolume's anonymous device) has no entry there: unknown.
  const std::filesystem::path device =
      "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  // sysfs gives its attributes the size of a page, whatever they hold.
  constexpr std::uint64_t kAttributeBound = 64 * 1024;
  for (const auto& queue : {device / "queue" / "rotational", device / ".." / "queue" / "rotational"}) {
    if (auto v = read_file(queue, kAttributeBound); v) return v->view().starts_with("1");
  }
  return false;
}

namespace {

// The text of a small system file (sysfs), or empty when it cannot be read.
std::string system_text(const std::string& path) {
  auto f = InputFile::open(path, 4096);
  if (!f) return {};
  char buf[4096];
  auto n = f->read(buf, sizeof buf);
  return n ? std::string(buf, *n) : std::string();
}

// The mode marked in brackets in a transparent huge page setting: "always [madvise] never".
std::string_view chosen_mode(std::string_view setting) {
  const std::size_t open = setting.find('[');
  const std::size_t close = setting.find(']', open);
  if (open == std::string_view::npos || close == std::string_view::npos) return {};
  return setting.substr(open + 1, close - open - 1);
}

std::size_t find_huge_page_size() {
  const std::string thp = "/sys/kernel/mm/transparent_hugepage/";
  const std::string size_text = system_text(thp + "hpage_pmd_size");
  std::size_t size = 0;
  const auto parsed = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  if (parsed.ec != std::errc() || size < 4096 || (size & (size - 1)) != 0) return 0;
  // The setting for this size when the kernel has one per size ("inherit" defers to the global one).
  std::string mode(chosen_mode(system_text(thp + "hugepages-" + std::to_string(size / 1024) + "kB/enabled")));
  if (mode.empty() || mode == "inherit") mode = chosen_mode(system_text(thp + "enabled"));
  return mode == "always" || mode == "madvise" ? size : 0;
}

}  // namespace

std::size_t huge_page_size() {
  static const std::size_t size = find_huge_page_size();
  return size;
}

void* map_huge_pages(std::size_t size) noexcept {
  // One huge page more than asked for, then trimmed to an aligned range: only an aligned range can
  // be backed by huge pages.
  const std::size_t huge = huge_page_size();
  if (huge == 0 || size > std::numeric_limits<std::size_t>::max() - huge) return nullptr;
  void* m = ::mmap(nullptr, size + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(m);
  const std::uintptr_t aligned = (start + huge - 1) & ~std::uintptr_t{huge - 1};
  if (aligned > start) ::munmap(m, aligned - start);
  if (const std::uintptr_t end = start + size + huge; end > aligned + size) {
    ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  }
  // Advice only: refused, the range simply gets small pages.
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void unmap_huge_pages(void* pages, std::size_t size) noexcept { ::munmap(pages, size); }

Result<std::vector<std::uint8_t>> random_bytes(std::size_t n) {
  std::vector<std::uint8_t> buf(n, 0);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(buf.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return error(errno_text(errno));
    }
    got += static_cast<std::size_t>(r);
  }
  return buf;
}

Result<void> run_on_thread(std::size_t stack_size, const std::function<void()>& job) {
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0) return error(errno_text(rc));
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  if (rc == 0) {
    rc = pthread_create(&thread, &attr, &run_job, const_cast<void*>(static_cast<const void*>(&job)));
  }
  pthread_attr_destroy(&attr);
  if (rc != 0) return error(errno_text(rc));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace shell::platform
