/*
 * Builds the grant for window main from kOperacoesPermitidas, one rule per operation restricted to
 * local pages; a repeated operation stops the process.
 */
#include "main/permissoes.hpp"

#include <string>

#include "shell/core/fatal.hpp"

namespace torvanel {

shell::Grant permissoes_main() {
  shell::Grant g;
  for (std::string_view op : kOperacoesPermitidas) {
    shell::PermissionRule rule;
    rule.windows = {"main"};
    rule.pages = shell::PageKind::local;
    if (!g.add(std::string(op), std::move(rule))) shell::fatal("permissão repetida: " + std::string(op));
  }
  return g;
}

}  // namespace torvanel
