// Reading a command's arguments: each is looked up by name in the invocation's JSON object. A
// missing or ill-typed argument gives "invalid args `<name>` for command `<command>`: <why>"; a fault
// that lies in no one argument leaves the name out ("invalid args for command `<command>`: <why>").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/core/invocation.hpp"
#include "shell/core/result.hpp"

namespace shell {

std::string invalid_arg(std::string_view command, std::string_view name, std::string_view why);

// The raw value of argument `name`, or the error for a missing one (null counts as missing).
Result<const nlohmann::json*> arg_value(const Invocation& inv, std::string_view name);

Result<std::string> arg_string(const Invocation& inv, std::string_view name);
Result<bool> arg_bool(const Invocation& inv, std::string_view name);
Result<double> arg_number(const Invocation& inv, std::string_view name);
Result<std::int64_t> arg_int(const Invocation& inv, std::string_view name);

}  // namespace shell
