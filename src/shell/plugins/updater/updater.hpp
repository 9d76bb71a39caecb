// The self-update plugin "updater": four operations for pages (check, download, install,
// download_and_install), configured only from its section of the compiled-in configuration:
//   {"endpoints": ["https://.../latest.json"], "pubkey": "<base64 of the minisign public key file>",
//    "windows": {"installMode": "passive"}}
#pragma once

#include <memory>

#include "shell/core/plugin.hpp"

namespace shell::plugins {

// The plugin with its default options (everything comes from the configuration).
std::unique_ptr<Plugin> updater_plugin();

}  // namespace shell::plugins
