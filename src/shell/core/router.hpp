// Routing of page calls.
//
// Design: every call from a page arrives as an `Invocation` (command name, JSON arguments, the calling
// window's label and the calling page's address, taken by the backend from an isolated script world
// that the page cannot reach). Before any handler runs, the router classifies the page as local or
// remote (permissions.hpp) and decides:
//   - a plugin operation ("plugin:<plugin>|<op>") runs only when the shell has it and the grant
//     allows its permission for the window and page kind; any other plugin call is refused, so no
//     page learns which operations exist;
//   - any other name is one of the program's commands: from a local page it goes to the command
//     handler without a grant lookup (the program declares no permissions for its commands); from a
//     remote page it finds no rule and is refused;
//   - a refusal rejects with "<command> not allowed"; a command that no handler takes rejects with
//     "command <command> not found";
//   - a call that passes and whose request the bridge could not read rejects with its argument error
//     (`Invocation::unreadable`) instead of running.
// Handlers run on the calling (main) thread; they may answer later from any thread.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/invocation.hpp"
#include "shell/core/permissions.hpp"
#include "shell/core/plugin.hpp"

namespace shell {

std::string not_allowed_error(std::string_view command);
std::string not_found_error(std::string_view command);

class Router {
 public:
  Router(Grant grant, std::vector<std::string> local_origins)
      : grant_(std::move(grant)), local_origins_(std::move(local_origins)) {}

  // Registers `op` of `plugin` under "plugin:<plugin>|<op.name>". A second operation of the same
  // name is refused (false).
  bool add_operation(std::string_view plugin, Operation op);
  void set_command_handler(CommandHandler handler) { commands_ = std::move(handler); }

  // Decides on `inv` and runs its handler, or rejects it through its responder.
  void dispatch(Invocation inv) const;

  PageKind classify(std::string_view url) const { return classify_page(url, local_origins_); }
  const std::vector<std::string>& local_origins() const { return local_origins_; }

 private:
  Grant grant_;
  std::vector<std::string> local_origins_;
  std::map<std::string, Operation, std::less<>> ops_;
  CommandHandler commands_;
};

}  // namespace shell
