/*
 * Turns the update manifest body into typed records. `read_manifest` takes the version, notes and
 * publication date, and `read_package` takes the current platform's package from the same body, so
 * a caller can compare versions first and look up the package only when it needs it. Both go
 * through `parse`, which refuses text that is not a JSON object without throwing. `platform_key`
 * builds the platform entry's name at compile time from the operating-system and architecture
 * macros.
 */
#include "shell/plugins/updater/manifest.hpp"

#include <nlohmann/json.hpp>

#include "shell/plugins/updater/https_client.hpp"

namespace shell::updater {
namespace {

using nlohmann::json;

Result<json> parse(std::string_view body) {
  // With exceptions turned off, malformed text gives a discarded value instead of throwing, so bad
  // input becomes an error result.
  json doc = json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return error("the update manifest does not read: it is not JSON");
  // A top-level array or number parses fine but has no keys to look up, so input such as "[1]" is
  // refused here.
  if (!doc.is_object()) return error("the update manifest does not read: it is not a JSON object");
  return doc;
}

// A key that is missing or null gives nothing; any other kind than text is refused.
Result<std::optional<std::string>> optional_text(const json& doc, const char* key) {
  auto it = doc.find(key);
  // `{}` and `{"notes": null}` read the same: both give an empty optional.
  if (it == doc.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return error(std::string("the update manifest does not read: `") + key + "` is not a text");
  return std::optional<std::string>{it->get<std::string>()};
}

}  // namespace

std::string_view platform_key() {
#if defined(_WIN32)
#define TORVANEL_OS "windows"
#elif defined(__APPLE__)
#define TORVANEL_OS "darwin"
#else
#define TORVANEL_OS "linux"
#endif
#if defined(__x86_64__) || defined(_M_X64)
  // Adjacent literals join, so a Linux x86_64 build gives "linux-x86_64".
  return TORVANEL_OS "-x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return TORVANEL_OS "-aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return TORVANEL_OS "-i686";
#else
  // An unrecognised architecture still gives a key such as "linux-unknown", and `read_package`
  // reports no entry unless the manifest lists that key.
  return TORVANEL_OS "-unknown";
#endif
#undef TORVANEL_OS
}

Result<Manifest> read_manifest(std::string_view body) {
  auto doc = parse(body);
  if (!doc) return error(doc.take_error());
  auto v = doc->find("version");
  // A version that is not text, such as the number 1, is refused with the same message as a
  // missing one.
  if (v == doc->end() || !v->is_string()) return error("the update manifest does not read: `version` is missing");
  Manifest m;
  m.version = v->get<std::string>();
  // The served text is kept for display, and the parsed form is what `check` compares.
  auto parsed = parse_semver(m.version);
  if (!parsed.ok())
    return error("the update manifest does not read: `version` \"" + m.version + "\" is not a semantic version");
  m.parsed = std::move(*parsed);
  // Both texts are read before either is stored, so a non-text `pub_date` fails the whole read
  // even when `notes` is fine.
  auto notes = optional_text(*doc, "notes");
  if (!notes) return error(notes.take_error());
  auto date = optional_text(*doc, "pub_date");
  if (!date) return error(date.take_error());
  m.notes = std::move(*notes);
  m.pub_date = std::move(*date);
  return m;
}

Result<Package> read_package(std::string_view body, std::string_view platform) {
  auto doc = parse(body);
  if (!doc) return error(doc.take_error());
  auto platforms = doc->find("platforms");
  if (platforms == doc->end() || !platforms->is_object())
    return error("the update manifest does not read: `platforms` is missing");
  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end()) return error("the update manifest has no entry for " + std::string(platform));
  if (!entry->is_object())
    return error("the update manifest does not read: the entry for " + std::string(platform) + " is not an object");
  auto url = entry->find("url");
  auto sig = entry->find("signature");
  if (url == entry->end() || !url->is_string() || sig == entry->end() || !sig->is_string())
    return error("the update manifest does not read: the entry for " + std::string(platform) +
                 " needs a `url` and a `signature`");
  Package p{url->get<std::string>(), sig->get<std::string>()};
  // This check runs after both fields are read, so the error can name the offending address.
  if (!is_https_url(p.url)) return error("the update package address is not https: " + p.url);
  return p;
}

}  // namespace shell::updater
