// The bridge's scripts, embedded at build time from the .js files beside this header.
#pragma once

#include <string_view>

namespace shell::ponte {

std::string_view core();     // core.js: window.ponte (invoke, event, window, Channel)
std::string_view relay();    // relay.js: the relay in the shell's own script world
std::string_view process();  // process.js: ponte.process
std::string_view updater();  // updater.js: ponte.updater

}  // namespace shell::ponte
