/*
 * Assembles the application core and defines the built-in event commands. assemble checks the
 * private scheme names and builds the router over the grant. It then registers the event
 * operations, the backend's window operations and each plugin's operations, each plugin only after
 * its init succeeds. The first failure ends assembly with its text. The event operations hold the
 * hub only weakly, so they never keep it alive.
 */
#include "shell/core/core.hpp"

#include "shell/core/args.hpp"
#include "shell/core/platform.hpp"

namespace shell {

std::vector<Operation> event_operations(const std::shared_ptr<EventHub>& events) {
  // Once the hub is destroyed, listen and emit reject with "event hub is gone", and unlisten still
  // resolves.
  std::weak_ptr<EventHub> w = events;
  auto op = [](const char* name, OperationHandler h) {
    return Operation{name, permission_id("event", name), std::move(h)};
  };
  std::vector<Operation> ops;
  ops.push_back(op("listen", [w](Invocation& inv) {
    auto event = arg_string(inv, "event");
    if (!event) return inv.responder.reject(event.take_error());
    // The name is checked before anything is registered under it.
    if (!valid_event_name(*event)) return inv.responder.reject("invalid event name: " + *event);
    auto handler = arg_string(inv, "handler");
    if (!handler) return inv.responder.reject(handler.take_error());
    auto hub = w.lock();
    if (!hub) return inv.responder.reject("event hub is gone");
    inv.responder.resolve(hub->listen_page(inv.window_label, *event, *handler));
  }));
  ops.push_back(op("unlisten", [w](Invocation& inv) {
    auto event = arg_string(inv, "event");
    if (!event) return inv.responder.reject(event.take_error());
    auto id = arg_int(inv, "eventId");
    if (!id) return inv.responder.reject(id.take_error());
    // This resolves with null whether or not the hub still exists.
    if (auto hub = w.lock()) hub->unlisten_page(inv.window_label, *event, static_cast<std::uint64_t>(*id));
    inv.responder.resolve(nullptr);
  }));
  // This is the shared body of emit and emit_to. With to_target, "target" is read first, so a
  // missing target is reported before a missing event.
  auto emit = [w](Invocation& inv, bool to_target) {
    std::optional<std::string> target;
    if (to_target) {
      auto t = arg_string(inv, "target");
      if (!t) return inv.responder.reject(t.take_error());
      target = std::move(*t);
    }
    auto event = arg_string(inv, "event");
    if (!event) return inv.responder.reject(event.take_error());
    auto it = inv.args.find("payload");
    // The payload travels as JSON text, and an absent one is sent as "null".
    const std::string payload = it == inv.args.end() ? "null" : it->dump();
    auto hub = w.lock();
    if (!hub) return inv.responder.reject("event hub is gone");
    auto r = hub->emit(*event, payload, std::move(target));
    if (!r) return inv.responder.reject(r.take_error());
    inv.responder.resolve(nullptr);
  };
  ops.push_back(op("emit", [emit](Invocation& inv) { emit(inv, false); }));
  ops.push_back(op("emit_to", [emit](Invocation& inv) { emit(inv, true); }));
  return ops;
}

Result<std::shared_ptr<Core>> Core::assemble(BuildParts parts, Context context, std::vector<Operation> window_ops) {
  std::vector<std::string> names;
  for (const auto& s : parts.schemes) names.push_back(s.name);
  // Scheme names are checked against each other and against the asset scheme; an error here ends
  // assembly before the core exists.
  auto local = local_origins(context.config.asset_scheme, names, platform::scheme_form());
  if (!local) return error(local.take_error());
  Router router(context.grant, std::move(*local));
  router.set_command_handler(std::move(parts.commands));
  std::shared_ptr<Core> core(
      new Core(std::move(context), std::move(router), std::move(parts.state), std::move(parts.schemes)));
  for (auto& op : event_operations(core->events_)) core->router_.add_operation("event", std::move(op));
  for (auto& op : window_ops) {
    // A second window operation with the same name fails assembly.
    if (!core->router_.add_operation("window", std::move(op))) return error("window operation registered twice");
  }
  for (auto& p : parts.plugins) {
    const std::string name = p->name();
    auto it = core->context_.config.plugins.find(name);
    // A plugin with no settings under its name gets a null JSON value.
    PluginInit init{core, it == core->context_.config.plugins.end() ? nlohmann::json() : it->second,
                    &core->context_.package};
    // The failing plugin's text is prefixed as "plugin <name>: ".
    if (auto r = p->init(init); !r) return error("plugin " + name + ": " + r.error());
    for (auto& op : p->operations()) {
      if (!core->router_.add_operation(name, std::move(op)))
        return error("plugin " + name + ": operation registered twice");
    }
    // plugins_ keeps each plugin alive for as long as the core lives.
    core->plugins_.push_back(std::move(p));
  }
  return core;
}

Result<std::filesystem::path> Core::app_local_data_dir() const { return platform::local_data_dir(identifier()); }

Result<void> Core::emit(std::string_view event, const std::string& payload_json) {
  return events_->emit(event, payload_json);
}

std::string Core::start_url(const WindowConfig& w) const {
  std::string path = w.url;
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  return platform::scheme_root(context_.config.asset_scheme) + path;
}

}  // namespace shell
