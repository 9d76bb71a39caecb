// The bridge's scripts, embedded at build time from the .js files beside this header.
#pragma once

#include <string>
#include <string_view>

namespace shell::ponte {

std::string_view core();     // core.js: window.ponte (invoke, event, window, Channel)
std::string_view relay();    // relay.js: the relay in the shell's own script world, a function of two bounds
std::string_view process();  // process.js: ponte.process
std::string_view updater();  // updater.js: ponte.updater

// The relay as a backend injects it: relay.js called with the bounds of shell/core/bridge_request.hpp,
// so that the page side measures a request by the shell's own numbers.
std::string relay_script();

}  // namespace shell::ponte
