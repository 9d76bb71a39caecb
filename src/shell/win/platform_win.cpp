// Windows side of the platform interface: environment, known folder, files, random bytes.
#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <knownfolders.h>
#include <process.h>
#include <shlobj.h>
#include <winioctl.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

#include "shell/core/platform.hpp"
#include "shell/win/text_win.hpp"

namespace shell::platform {

std::optional<std::string> env_var(const char* name) {
  const std::wstring wname = win::to_utf16(name);
  std::wstring value(128, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      // 0 is both "unset" and "set to the empty text"; only the error code tells them apart.
      if (GetLastError() != ERROR_SUCCESS) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      break;
    }
    value.resize(n);  // too small: n is the size needed, terminator included; try again
  }
  return win::to_utf8(value);
}

Result<std::filesystem::path> local_data_dir(std::string_view identifier) {
  PWSTR folder = nullptr;
  HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
  if (FAILED(hr) || folder == nullptr) {
    CoTaskMemFree(folder);
    return error("unknown path");
  }
  std::filesystem::path dir(folder);
  CoTaskMemFree(folder);
  return dir / win::to_utf16(identifier);
}

SchemeForm scheme_form() { return SchemeForm::http; }

namespace {

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::intptr_t as_int(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }

Error last_error() { return error(win::system_error_text(GetLastError())); }

unsigned __stdcall run_job(void* job) {
  (*static_cast<const std::function<void()>*>(job))();
  return 0;
}

// Shared with other readers and writers, and with renames and deletes over the open file, as on
// POSIX: the update may rename a finished file over one being served.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

Result<InputFile> InputFile::open(const std::filesystem::path& path, std::uint64_t max_size) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open (access denied).
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  InputFile f(as_int(h), 0, max_size);
  // A device (NUL, CON, a serial port) or a pipe is not a file on disk.
  if (GetFileType(h) != FILE_TYPE_DISK) return error("not a regular file");
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) return last_error();
  f.size_ = static_cast<std::uint64_t>(size.QuadPart);
  if (f.size_ > max_size) return error("file larger than " + std::to_string(max_size) + " bytes");
  return f;
}

void InputFile::close() noexcept {
  if (handle_ != kClosed) CloseHandle(as_handle(handle_));
  handle_ = kClosed;
}

Result<std::size_t> InputFile::read(char* buf, std::size_t n) {
  // One byte beyond the bound is asked for, so that a file grown past it is seen.
  std::size_t want = left_ < n ? static_cast<std::size_t>(left_) + 1 : n;
  want = std::min<std::size_t>(want, 1u << 30);
  DWORD got = 0;
  if (!ReadFile(as_handle(handle_), buf, static_cast<DWORD>(want), &got, nullptr)) return last_error();
  if (got > left_) return error("file grew past its bound while it was read");
  left_ -= got;
  return static_cast<std::size_t>(got);
}

void remove_file(const std::filesystem::path& path) noexcept { DeleteFileW(path.c_str()); }

Result<void> OutputFile::create(const std::filesystem::path& path) {
  (void)close();
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  handle_ = as_int(h);
  return {};
}

Result<void> OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD done = 0;
    if (!WriteFile(as_handle(handle_), bytes.data(), want, &done, nullptr)) return last_error();
    if (done == 0) return error(win::system_error_text(ERROR_WRITE_FAULT));
    bytes.remove_prefix(done);
  }
  return {};
}

Result<void> OutputFile::close() {
  if (handle_ == kClosed) return {};
  if (!CloseHandle(as_handle(std::exchange(handle_, kClosed)))) return last_error();
  return {};
}

Result<std::optional<FileLock>> FileLock::try_exclusive(const std::filesystem::path& path) {
  // No security attributes: the handle is not inheritable.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  FileLock lock(as_int(h));
  if (GetFileType(h) != FILE_TYPE_DISK) return error("not a regular file");
  // One byte at offset 0 (a range past the end of the file may be locked): nobody reads the file.
  OVERLAPPED o{};
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) {
    return std::optional<FileLock>(std::move(lock));
  }
  const DWORD e = GetLastError();
  if (e == ERROR_LOCK_VIOLATION) return std::optional<FileLock>();
  return error(win::system_error_text(e));
}

void FileLock::release() noexcept {
  if (handle_ == kClosed) return;
  // Unlocked explicitly: the system drops the locks of a closed handle only when it gets to it.
  HANDLE h = as_handle(std::exchange(handle_, kClosed));
  OVERLAPPED o{};
  UnlockFileEx(h, 0, 1, 0, &o);
  CloseHandle(h);
}

unsigned available_cores() {
  // The mask covers the process's processor group, the one its threads run in.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

bool storage_rotates(const std::filesystem::path& path) {
  // The volume that holds the path (a drive's root or a folder it is mounted on), by its GUID
  // name, opened as a device with no access rights: the storage property query needs none.
  wchar_t mount_point[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (!GetVolumePathNameW(path.c_str(), mount_point, MAX_PATH + 1)) return false;
  // A network share has no volume name: unknown.
  if (!GetVolumeNameForVolumeMountPointW(mount_point, name, MAX_PATH + 1)) return false;
  std::wstring device = name;  // "\\?\Volume{...}\"; without the last backslash, the device
  if (!device.empty() && device.back() == L'\\') device.pop_back();
  HANDLE h = CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceSeekPenaltyProperty;
  query.QueryType = PropertyStandardQuery;
  DEVICE_SEEK_PENALTY_DESCRIPTOR answer{};
  DWORD got = 0;
  const BOOL ok =
      DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &answer, sizeof answer, &got, nullptr);
  CloseHandle(h);
  return ok && got >= sizeof answer && answer.IncursSeekPenalty;
}

// Large pages on Windows need a privilege that users do not hold: large buffers stay on the heap.
std::size_t huge_page_size() { return 0; }
void* map_huge_pages(std::size_t) noexcept { return nullptr; }
void unmap_huge_pages(void*, std::size_t) noexcept {}

Result<std::vector<std::uint8_t>> random_bytes(std::size_t n) {
  std::vector<std::uint8_t> buf(n, 0);
  NTSTATUS st = BCryptGenRandom(nullptr, buf.data(), static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (st != 0) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(st));
    return error(std::string("BCryptGenRandom failed (NTSTATUS ") + code + ")");
  }
  return buf;
}

Result<void> run_on_thread(std::size_t stack_size, const std::function<void()>& job) {
  // _beginthreadex rather than CreateThread: the job may use the C runtime. The size is the
  // stack's reservation, as the executable's own stack size is.
  errno = 0;
  const std::uintptr_t h =
      _beginthreadex(nullptr, static_cast<unsigned>(stack_size), &run_job,
                     const_cast<void*>(static_cast<const void*>(&job)), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (h == 0) return error(errno_text(errno != 0 ? errno : EAGAIN));
  WaitForSingleObject(as_handle(static_cast<std::intptr_t>(h)), INFINITE);
  CloseHandle(as_handle(static_cast<std::intptr_t>(h)));
  return {};
}

}  // namespace shell::platform
