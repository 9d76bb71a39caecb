#include "shell/core/router.hpp"

namespace shell {

std::string permission_id(std::string_view plugin, std::string_view operation) {
  std::string op(operation);
  for (char& c : op) {
    if (c == '_') c = '-';
  }
  return std::string(plugin) + ":allow-" + op;
}

std::string plugin_command(std::string_view plugin, std::string_view operation) {
  return "plugin:" + std::string(plugin) + "|" + std::string(operation);
}

std::string not_allowed_error(std::string_view command) { return std::string(command) + " not allowed"; }

std::string not_found_error(std::string_view command) { return "command " + std::string(command) + " not found"; }

bool Router::add_operation(std::string_view plugin, Operation op) {
  std::string key = plugin_command(plugin, op.name);
  return ops_.emplace(std::move(key), std::move(op)).second;
}

void Router::dispatch(Invocation inv) const {
  const PageKind kind = classify(inv.page_url);
  const bool is_plugin = inv.command.rfind("plugin:", 0) == 0;
  if (is_plugin) {
    // An operation the shell does not have is refused like one the grant does not give: the grant
    // alone says what a page may do, and no page learns which other operations exist.
    auto it = ops_.find(inv.command);
    if (it == ops_.end() || !grant_.allows(it->second.permission, inv.window_label, kind)) {
      inv.responder.reject(not_allowed_error(inv.command));
      return;
    }
    if (inv.unreadable) return inv.responder.reject(std::move(*inv.unreadable));
    if (!inv.args.is_object()) inv.args = nlohmann::json::object();
    it->second.handler(inv);
    return;
  }
  // The program's own commands need no grant from local pages; remote pages have no rule for them.
  if (kind != PageKind::local) {
    inv.responder.reject(not_allowed_error(inv.command));
    return;
  }
  if (inv.unreadable) return inv.responder.reject(std::move(*inv.unreadable));
  if (!inv.args.is_object()) inv.args = nlohmann::json::object();
  if (!commands_ || !commands_(inv)) {
    if (!inv.responder.answered()) inv.responder.reject(not_found_error(inv.command));
  }
}

}  // namespace shell
