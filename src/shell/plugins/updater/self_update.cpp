/*
 * Runs the self-update as steps that share the `Updater`'s settings. `check` fetches the manifest
 * and gives an `Update` only for a strictly newer version. `download` streams that update's
 * package into a staged file beside the executable. `install` verifies the staged file's minisign
 * signature before handing it to `install_executable`. The program version and public key are
 * parsed once, in the constructor, and kept as results, so a bad setting surfaces only in the step
 * that needs it.
 */
#include "shell/plugins/updater/self_update.hpp"

#include <cerrno>
#include <cstdio>

#include "shell/core/platform.hpp"
#include "shell/plugins/updater/install.hpp"

namespace shell::updater {

Updater::Updater(UpdaterSettings settings)
    : settings_(std::move(settings)),
      current_(parse_semver(settings_.current_version)),
      key_(read_public_key_setting(settings_.pubkey)) {}

Result<std::optional<Update>> Updater::check() const {
  if (!current_.ok())
    return error("the program's own version \"" + settings_.current_version + "\" is not a semantic version");
  auto body = fetch_text(settings_.https, settings_.endpoint, kMaxManifestBytes);
  if (!body) return error(body.take_error());
  auto manifest = read_manifest(*body);
  if (!manifest) return error(manifest.take_error());
  // Equal or older gives nothing: a manifest at 0.141.0 against a current 0.141.0 yields no
  // update. The package is looked up only after this, so a missing platform entry is an error only
  // when an update exists.
  if (compare(manifest->parsed, *current_) <= 0) return std::optional<Update>{};
  auto package = read_package(*body, settings_.platform);
  if (!package) return error(package.take_error());
  Update u;
  u.version = std::move(manifest->version);
  u.current_version = settings_.current_version;
  u.notes = std::move(manifest->notes);
  u.pub_date = std::move(manifest->pub_date);
  u.package = std::move(*package);
  return std::optional<Update>{std::move(u)};
}

Result<std::filesystem::path> Updater::download(const Update& update, const DownloadEvents& events,
                                                const std::filesystem::path& executable) const {
  // Refuse a plain-http package before a file is made.
  if (!is_https_url(update.package.url)) return error("the update address is not https: " + update.package.url);
  // The file is made in the executable's directory, named after the executable's file name.
  auto staged = create_staged_file(executable.parent_path(), executable.filename().string());
  if (!staged) return error(staged.take_error());
  auto fetched =
      fetch_to_file(settings_.https, update.package.url, staged->file.get(), events, settings_.max_package_bytes);
  if (!fetched) return error(fetched.take_error());
  // The handle is released before closing so that its owner does not close it again; a failing
  // close (for example, buffered data not written) fails the download.
  if (std::fclose(staged->file.release()) != 0) return error(platform::errno_text(errno));
  return staged->keep();
}

Result<void> Updater::install(const Update& update, const std::filesystem::path& staged,
                              const std::filesystem::path& executable) const {
  // Every refusal first removes the staged file, so a failed verification leaves no file beside
  // the executable.
  auto refuse = [&](std::string text) -> Result<void> {
    platform::remove_file(staged);
    return error(std::move(text));
  };
  // A key that did not parse at construction is reported here, at the first step that needs it.
  if (!key_) return refuse(key_.error());
  if (auto ok = verify_file(*key_, update.package.signature, staged); !ok) return refuse(ok.take_error());
  return install_executable(staged, executable);
}

Result<void> Updater::download_and_install(const Update& update, const DownloadEvents& events,
                                           const std::filesystem::path& executable) const {
  auto staged = download(update, events, executable);
  if (!staged) return error(staged.take_error());
  return install(update, *staged, executable);
}

}  // namespace shell::updater
