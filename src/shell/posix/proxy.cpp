// POSIX proxy settings: the process environment only.
#include "shell/core/platform.hpp"
#include "shell/core/proxy_env.hpp"

namespace shell::platform {

ProxySettings system_proxy() {
  return proxy_from_env([](const char* name) { return env_var(name); });
}

}  // namespace shell::platform
