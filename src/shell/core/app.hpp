// The application builder.
//
// Design: start-up collects everything on a `Builder` (plugins, managed state, private schemes, the
// command handler), produces a `Context` (config.hpp) and calls `build`. Building assembles the portable
// `Core` (core.hpp: router, grant, events, plugins) and hands it to the one backend linked into the
// program (src/shell/gtk), which creates the windows on the first turn of its event loop. `run` gives the
// main thread to the event loop until the last window closes.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/core/config.hpp"
#include "shell/core/fatal.hpp"
#include "shell/core/invocation.hpp"
#include "shell/core/plugin.hpp"
#include "shell/core/result.hpp"
#include "shell/core/scheme.hpp"
#include "shell/core/state.hpp"

namespace shell {

class Application {
 public:
  virtual ~Application() = default;
  // Runs the event loop; returns the exit status when it ends.
  virtual int run() = 0;
};

struct SchemeRegistration {
  std::string name;
  SchemeHandler handler;
};

// What the builder collected.
struct BuildParts {
  std::vector<std::unique_ptr<Plugin>> plugins;
  StateStore state;
  std::vector<SchemeRegistration> schemes;
  CommandHandler commands;
};

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> p) {
    parts_.plugins.push_back(std::move(p));
    return *this;
  }
  // Managed state, one value per type: a second value of a type is a program error.
  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    if (!parts_.state.manage(std::move(value))) fatal("state already managed: " + StateStore::type_name(typeid(T)));
    return *this;
  }
  // A private scheme whose handler may answer after it returns.
  Builder& register_asynchronous_uri_scheme_protocol(std::string scheme, SchemeHandler handler) {
    parts_.schemes.push_back({std::move(scheme), std::move(handler)});
    return *this;
  }
  Builder& invoke_handler(CommandHandler handler) {
    parts_.commands = std::move(handler);
    return *this;
  }
  // Builds the application with the backend; the error is the shell's description of what failed.
  Result<std::unique_ptr<Application>> build(Context context) &&;

 private:
  BuildParts parts_;
};

// Defined by the backend linked into the program.
Result<std::unique_ptr<Application>> build_application(BuildParts parts, Context context);

inline Result<std::unique_ptr<Application>> Builder::build(Context context) && {
  return build_application(std::move(parts_), std::move(context));
}

}  // namespace shell
