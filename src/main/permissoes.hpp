// The permission grant of the window `main`: exactly thirteen shell operations, to the window `main`
// only, to local pages only. The program's own commands are not in it (the router lets local pages
// invoke them and refuses them to remote pages).
#pragma once

#include <array>
#include <string_view>

#include "shell/core/permissions.hpp"

namespace torvanel {

inline constexpr std::array<std::string_view, 13> kOperacoesPermitidas = {
    "event:allow-emit",      "event:allow-emit-to", "event:allow-listen",     "event:allow-unlisten",
    "process:allow-restart", "updater:allow-check", "updater:allow-download", "updater:allow-download-and-install",
    "updater:allow-install", "window:allow-center", "window:allow-close",     "window:allow-set-fullscreen",
    "window:allow-set-size",
};

shell::Grant permissoes_main();

}  // namespace torvanel
