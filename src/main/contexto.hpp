// The compiled-in configuration of the launcher and the application context built from it.
#pragma once

#include "shell/core/config.hpp"

namespace torvanel {

// The configuration record: identity, the window `main`, web-view security, the plugin settings.
shell::Config configuracao();

// The application context: the configuration, `assets` (taken over), the default window icon from the
// embedded icons, the package metadata with the version parsed, the grant `permissoes_main` and the
// bridge's three scripts in their order. A version that does not parse is a program error.
shell::Context contexto(shell::AssetStore assets);

}  // namespace torvanel
