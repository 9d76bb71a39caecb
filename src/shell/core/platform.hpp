// What the shell needs of the operating system beyond the window: one interface, one implementation
// per platform (posix/ here; win/ for Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "shell/core/byte_buffer.hpp"
#include "shell/core/result.hpp"

namespace shell::platform {

// The value of an environment variable, or nothing when it is unset or not valid Unicode
// (not UTF-8 on POSIX; an unpaired UTF-16 surrogate on Windows). An empty value is a value.
std::optional<std::string> env_var(const char* name);

// The user's per-application local data folder: the platform's local data folder joined with
// `identifier`. Fails with "unknown path" when the platform's folder cannot be found.
Result<std::filesystem::path> local_data_dir(std::string_view identifier);

// The system's proxy settings as the download client needs them. Each is empty when not set.
struct ProxySettings {
  std::string http;      // proxy for http:// addresses
  std::string https;     // proxy for https:// addresses
  std::string no_proxy;  // comma-separated hosts that bypass the proxy ("<local>" already expanded)
  std::string all;       // proxy for any scheme without its own entry above
};
ProxySettings system_proxy();

// How the web view addresses the resources of a private scheme (the shell's asset scheme included).
enum class SchemeForm {
  own,   // "<scheme>://localhost/": the scheme itself (WebKitGTK)
  http,  // "http://<scheme>.localhost/": WebView2 serves a private scheme over plain http
};

// This platform's form: `own` on POSIX, `http` on Windows.
SchemeForm scheme_form();

// Where the web view reaches the resources of private scheme `scheme` in `form`, ending in "/". The
// one rule for a scheme's address: the local pages' origins, a window's start page and the addresses
// the program hands to pages are all built from it.
inline std::string scheme_root(std::string_view scheme, SchemeForm form) {
  if (form == SchemeForm::http) return "http://" + std::string(scheme) + ".localhost/";
  return std::string(scheme) + "://localhost/";
}
inline std::string scheme_root(std::string_view scheme) { return scheme_root(scheme, scheme_form()); }

// "<message> (os error <code>)", the one text of a system error: the error's own message and its
// code. An errno value is of the generic category: the C library's own text, the same code on
// every platform (never read as a Windows error code); a Win32 code is of the system category,
// whose message on Windows is the system's own text.
inline std::string error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}
inline std::string errno_text(int errno_value) {
  return error_text(std::error_code(errno_value, std::generic_category()));
}

// A regular file open for reading. Opening never waits: a FIFO or a device at the path (or a
// link to one) is opened without blocking and then refused, as is a folder, before any byte is
// read; so is a file larger than `max_size`. Reads never return more than `max_size` bytes in
// all: a file that grows past it while it is read fails the read.
class InputFile {
 public:
  // Errors: the system's text ("No such file or directory (os error 2)", "Is a directory (os
  // error 21)"), "not a regular file", "file larger than <max_size> bytes".
  static Result<InputFile> open(const std::filesystem::path& path, std::uint64_t max_size);
  // The same for a regular file of any size, bounded by its own size when it was opened: reads
  // to its end, and a file that has grown past that size fails the read, so that what is read
  // is the whole file as it was opened or nothing.
  static Result<InputFile> open_at_size(const std::filesystem::path& path);

  InputFile(InputFile&& other) noexcept
      : handle_(std::exchange(other.handle_, kClosed)), size_(other.size_), left_(other.left_) {}
  InputFile& operator=(InputFile&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, kClosed);
      size_ = other.size_;
      left_ = other.left_;
    }
    return *this;
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { close(); }

  // The size the file had when it was opened.
  std::uint64_t size() const noexcept { return size_; }
  // Up to `n` bytes into `buf`; 0 at the end of the file.
  Result<std::size_t> read(char* buf, std::size_t n);

 private:
  InputFile(std::intptr_t handle, std::uint64_t size, std::uint64_t max_size) noexcept
      : handle_(handle), size_(size), left_(max_size) {}
  void close() noexcept;

  static constexpr std::intptr_t kClosed = -1;  // also Windows' INVALID_HANDLE_VALUE
  std::intptr_t handle_;                        // file descriptor, or HANDLE on Windows
  std::uint64_t size_;
  std::uint64_t left_;  // bytes the bound still allows
};

// The whole of a regular file, by the rules of InputFile, in a buffer of its size.
Result<ByteBuffer> read_file(const std::filesystem::path& path, std::uint64_t max_size);

// Removes the file at `path` if it can. Never fails: what cannot be removed stays.
void remove_file(const std::filesystem::path& path) noexcept;

// A file created or truncated for writing, each write going straight to the system. Opening
// never waits (a FIFO without a reader is an error, not a pause).
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Closes, ignoring the outcome, when `close` was not called.
  ~OutputFile() { (void)close(); }

  // Opens `path` (closing any file held before).
  Result<void> create(const std::filesystem::path& path);
  // Writes all of `bytes` to the file that `create` opened.
  Result<void> write(std::string_view bytes);
  // Closes the file; nothing to do when none is open.
  Result<void> close();

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;  // file descriptor, or HANDLE on Windows
};

// An exclusive lock on a file, held until the object goes: the operating system's advisory lock
// (flock on POSIX, LockFileEx on Windows), so that the system drops it whenever its holder's
// process ends, killed included, and no stale lock outlives a crash. It binds every handle: a
// second handle to the same file, in this process or another, cannot take it while it is held.
// The handle is never inherited by child processes. The file is created when missing and never
// removed (a removal would race with another process that has just opened it to lock it).
class FileLock {
 public:
  // Opens or creates `path` (without waiting: a FIFO or a device there is refused) and locks it
  // without waiting. Nothing when another handle holds the lock. Errors: the system's text
  // ("Is a directory (os error 21)", "No such file or directory (os error 2)"), "not a regular
  // file".
  static Result<std::optional<FileLock>> try_exclusive(const std::filesystem::path& path);

  FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
  FileLock& operator=(FileLock&& other) noexcept {
    if (this != &other) {
      release();
      handle_ = std::exchange(other.handle_, kClosed);
    }
    return *this;
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }

 private:
  explicit FileLock(std::intptr_t handle) noexcept : handle_(handle) {}
  // Unlocks and closes the file.
  void release() noexcept;

  static constexpr std::intptr_t kClosed = -1;  // also Windows' INVALID_HANDLE_VALUE
  std::intptr_t handle_;                        // file descriptor, or HANDLE on Windows
};

// How many processors this process may run on (its affinity mask, which `taskset` narrows), at
// least 1.
unsigned available_cores();

// True when the platform says that the storage device holding `path` rotates (a hard disk, where
// reads of several files at once cost seeks); false when it does not, or when that cannot be
// told (a network or memory file system, a device that reports nothing).
bool storage_rotates(const std::filesystem::path& path);

// Pages for large buffers (ByteBuffer). The size of the huge pages that the system may back
// anonymous memory with when asked (transparent huge pages set to "always" or "madvise"), or 0 when
// it offers none. Looked up once per process.
std::size_t huge_page_size();
// `size` bytes (a multiple of huge_page_size(), which is not 0) of zeroed memory of their own,
// aligned to a huge page and marked as wanting huge pages; nullptr when the system refuses them.
void* map_huge_pages(std::size_t size) noexcept;
// Gives back what map_huge_pages returned, with the same size.
void unmap_huge_pages(void* pages, std::size_t size) noexcept;

// 24 or 32 random bytes from the operating system's cryptographic generator, or the generator's
// description of why it failed.
Result<std::vector<std::uint8_t>> random_bytes(std::size_t n);

// Runs `job` on a new thread whose stack is `stack_size` bytes and waits until it has ended: a
// stack of known size on every platform, whatever the main thread's is. Fails with the system's
// text when the thread cannot be started (`job` has then not run).
Result<void> run_on_thread(std::size_t stack_size, const std::function<void()>& job);

}  // namespace shell::platform
