// The self-update: ask the endpoint for the manifest, offer a newer version, download its package
// beside the running executable, verify its minisign signature and put it in place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/result.hpp"
#include "shell/plugins/updater/https_client.hpp"
#include "shell/plugins/updater/manifest.hpp"
#include "shell/plugins/updater/minisign.hpp"

namespace shell::updater {

// The largest manifest that is read.
inline constexpr std::size_t kMaxManifestBytes = 1 << 20;
// The largest package that is downloaded (the launcher itself is a few tens of megabytes).
inline constexpr std::uint64_t kMaxPackageBytes = 256ull << 20;

struct Update {
  std::string version;  // the new version's text
  std::string current_version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  Package package;
};

struct UpdaterSettings {
  std::string endpoint;         // https address of the manifest
  std::string pubkey;           // base64 of the minisign public key file
  std::string current_version;  // the program's own version
  HttpsOptions https;
  std::string platform{platform_key()};
  std::uint64_t max_package_bytes = kMaxPackageBytes;
};

class Updater {
 public:
  // Never fails: a bad setting is reported by the operation that needs it.
  explicit Updater(UpdaterSettings settings);

  // Nothing when the manifest's version is not greater than the program's, else the update.
  Result<std::optional<Update>> check() const;

  // Streams the package, at most `max_package_bytes` of it, into a new file beside `executable`
  // and gives its path; a failed download leaves no file behind.
  Result<std::filesystem::path> download(const Update& update, const DownloadEvents& events,
                                         const std::filesystem::path& executable) const;

  // Verifies `staged` against the update's signature and renames it over `executable`. On any
  // failure `executable` is unchanged and `staged` is removed.
  Result<void> install(const Update& update, const std::filesystem::path& staged,
                       const std::filesystem::path& executable) const;

  Result<void> download_and_install(const Update& update, const DownloadEvents& events,
                                    const std::filesystem::path& executable) const;

 private:
  UpdaterSettings settings_;
  Result<SemVer> current_;
  Result<PublicKey> key_;
};

}  // namespace shell::updater
