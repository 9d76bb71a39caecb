// The proxy environment variables combined into ProxySettings. Portable: POSIX reads the process
// environment with it; Windows combines its result with the Internet Settings values.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/core/platform.hpp"

namespace shell::platform {

// Looks up one environment variable: its value, or nothing when unset or not valid Unicode.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// HTTP_PROXY, HTTPS_PROXY, ALL_PROXY and NO_PROXY, each in lower or upper case (lower case wins
// when both are set and non-empty; an empty value counts as unset). Unlike libcurl, the
// upper-case HTTP_PROXY is honoured too: a desktop program has no CGI request headers in its
// environment.
ProxySettings proxy_from_env(const EnvLookup& lookup);

}  // namespace shell::platform
