// The application context the program compiles in: configuration, package metadata, permission grant,
// embedded assets, default window icon and the bridge scripts. Built once at start-up, read afterwards.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/assets.hpp"
#include "shell/core/icon.hpp"
#include "shell/core/permissions.hpp"
#include "shell/core/semver.hpp"

namespace shell {

struct WindowConfig {
  std::string label;
  std::string url;  // a path of the embedded assets, e.g. "launcher.html"
  std::string title;
  int width = 800, height = 600;
  std::optional<int> min_width, min_height, max_width, max_height;
  bool center = false;
  bool resizable = true;
  bool fullscreen = false;
  bool devtools = false;  // developer tools (never in a release build)
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string asset_scheme = "app";               // the shell's own scheme for the embedded assets
  std::string webview_data_folder = "webview";    // below the local data folder of the identifier
  bool automation_allowed = false;                // only the test build lets WebDriver drive the view
  std::map<std::string, nlohmann::json> plugins;  // plugin settings by plugin name
};

struct Context {
  Config config;
  AssetStore assets;
  std::optional<Icon> default_icon;
  PackageInfo package;
  Grant grant;
  std::vector<std::string> scripts;  // bridge scripts, injected in this order
};

}  // namespace shell
