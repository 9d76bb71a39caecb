// Plugins of the shell.
//
// Design: a plugin is a name and a list of operations (its page side, if any, is one of the bridge
// scripts that the context injects: config.hpp). Each operation has a name, the
// permission identifier that a window's grant must hold for a page to call it, and a handler that
// receives the same `Invocation` as the program's command handler. A page calls an operation as
// `ponte.invoke("plugin:<plugin>|<operation>", args)`; the router (router.hpp) classifies the calling
// page, checks the grant and only then runs the handler, on the main thread. A handler answers through
// the invocation's responder, at once or later from any thread. Long operations report progress over a
// `Channel` (channel.hpp) that the page passes as an argument; channel messages, answers and events
// reach the page in the order they were sent.
//
// Permission identifiers read "<plugin>:allow-<operation>" with '_' in the operation written as '-'
// (see `permission_id`). The shell's own built-in modules ("event", "window") are described the same way.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/app_handle.hpp"
#include "shell/core/invocation.hpp"
#include "shell/core/result.hpp"

namespace shell {

struct PackageInfo;

// An operation's handler: runs on the main thread after the permission check; answers through
// `inv.responder` (now or later, from any thread).
using OperationHandler = std::function<void(Invocation& inv)>;

struct Operation {
  std::string name;        // e.g. "download_and_install"
  std::string permission;  // e.g. "updater:allow-download-and-install"
  OperationHandler handler;
};

// "<plugin>:allow-<operation>", '_' written as '-'.
std::string permission_id(std::string_view plugin, std::string_view operation);

// The command name a page uses for a plugin operation: "plugin:<plugin>|<operation>".
std::string plugin_command(std::string_view plugin, std::string_view operation);

// What a plugin gets when the application is built.
struct PluginInit {
  std::shared_ptr<AppHandle> app;
  nlohmann::json settings;     // the plugin's section of the configuration (null when none)
  const PackageInfo* package;  // the program's package metadata (name, version)
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  // The plugin's name, as it appears in command names and permission identifiers.
  virtual std::string name() const = 0;
  // The plugin's operations; called once when the application is built.
  virtual std::vector<Operation> operations() = 0;
  // Called once while the application is built, before any window exists. An error makes the
  // build fail with that text.
  virtual Result<void> init(const PluginInit& init) {
    (void)init;
    return {};
  }
};

}  // namespace shell
