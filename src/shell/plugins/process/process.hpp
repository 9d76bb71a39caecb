// The process plugin `process`: `exit` ends the program with a status, `restart` starts the program's
// executable again (same arguments, same environment) and then ends this process.
#pragma once

#include <memory>

#include "shell/core/plugin.hpp"

namespace shell::plugins {

std::unique_ptr<Plugin> process_plugin();

// Starts `exe` with `argv` and the current environment, detached from this process's fate. Returns the
// new process id or the system's error text.
Result<int> spawn_program(const std::string& exe, const std::vector<std::string>& argv);

}  // namespace shell::plugins
