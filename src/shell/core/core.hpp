// The portable half of a running application: the application handle, the router with the grant, the
// event hub with its bridge operations, the plugins and the private schemes. A backend creates it with
// `assemble`, passes page calls to `call` and wires the sinks; a unit test does the same with fakes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/core/app.hpp"
#include "shell/core/app_handle.hpp"
#include "shell/core/events.hpp"
#include "shell/core/router.hpp"

namespace shell {

class Core : public AppHandle {
 public:
  // Assembles the core: the built-in "event" operations, the backend's `window_ops` (module
  // "window"), then every plugin in order (its `init`, then its operations). Fails with the text of
  // the first failing plugin, or on a scheme name that is registered twice or is the asset scheme.
  static Result<std::shared_ptr<Core>> assemble(BuildParts parts, Context context, std::vector<Operation> window_ops);

  // AppHandle
  const std::string& identifier() const override { return context_.config.identifier; }
  Result<std::filesystem::path> app_local_data_dir() const override;
  Result<void> emit(std::string_view event, const std::string& payload_json) override;
  const StateStore& state() const override { return state_; }

  // A call from a page: decided by the router, then run.
  void call(Invocation inv) const { router_.dispatch(std::move(inv)); }

  const Context& context() const { return context_; }
  EventHub& events() { return *events_; }
  const std::vector<SchemeRegistration>& schemes() const { return schemes_; }
  // The address of a window's start page: the asset scheme's root (platform::scheme_root), then `url`.
  std::string start_url(const WindowConfig& w) const;

 private:
  Core(Context context, Router router, StateStore state, std::vector<SchemeRegistration> schemes)
      : context_(std::move(context)),
        router_(std::move(router)),
        state_(std::move(state)),
        schemes_(std::move(schemes)),
        events_(std::make_shared<EventHub>()) {}

  Context context_;
  Router router_;
  StateStore state_;
  std::vector<SchemeRegistration> schemes_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::shared_ptr<EventHub> events_;
};

// The operations of the built-in "event" module (listen, unlisten, emit, emit_to) on `events`.
std::vector<Operation> event_operations(const std::shared_ptr<EventHub>& events);

}  // namespace shell
