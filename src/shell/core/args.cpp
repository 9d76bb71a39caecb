/*
 * Reads typed command arguments. arg_value finds a non-null key in the invocation's JSON object,
 * and typed runs a kind check on it and then converts it. Each arg_ function supplies its own
 * check, its converter and the word used after "expected".
 */
#include "shell/core/args.hpp"

#include <cmath>

namespace shell {

std::string invalid_arg(std::string_view command, std::string_view name, std::string_view why) {
  // An empty name drops the backquoted part, giving "invalid args for command `x`: why".
  const std::string which = name.empty() ? std::string() : "`" + std::string(name) + "` ";
  return "invalid args " + which + "for command `" + std::string(command) + "`: " + std::string(why);
}

Result<const nlohmann::json*> arg_value(const Invocation& inv, std::string_view name) {
  if (inv.args.is_object()) {
    auto it = inv.args.find(name);
    // A null value counts as missing, as does any key when args is not an object.
    if (it != inv.args.end() && !it->is_null()) return &*it;
  }
  return error(invalid_arg(inv.command, name, "missing required key"));
}

namespace {
template <class T, class Check, class Get>
Result<T> typed(const Invocation& inv, std::string_view name, const char* what, Check check, Get get) {
  auto v = arg_value(inv, name);
  // The lookup's error passes through unchanged, so a missing key never reads as a type error.
  if (!v) return error(v.take_error());
  if (!check(**v)) return error(invalid_arg(inv.command, name, std::string("expected ") + what));
  return get(**v);
}
}  // namespace

Result<std::string> arg_string(const Invocation& inv, std::string_view name) {
  return typed<std::string>(
      inv, name, "a string", [](const nlohmann::json& j) { return j.is_string(); },
      [](const nlohmann::json& j) { return j.get<std::string>(); });
}

Result<bool> arg_bool(const Invocation& inv, std::string_view name) {
  return typed<bool>(
      inv, name, "a boolean", [](const nlohmann::json& j) { return j.is_boolean(); },
      [](const nlohmann::json& j) { return j.get<bool>(); });
}

Result<double> arg_number(const Invocation& inv, std::string_view name) {
  return typed<double>(
      inv, name, "a number", [](const nlohmann::json& j) { return j.is_number(); },
      [](const nlohmann::json& j) { return j.get<double>(); });
}

Result<std::int64_t> arg_int(const Invocation& inv, std::string_view name) {
  return typed<std::int64_t>(
      inv, name, "an integer",
      [](const nlohmann::json& j) {
        if (j.is_number_integer()) return true;
        // A float counts only when it is finite, whole and below 9e15 in magnitude: 3.0 passes as
        // 3, while 2.5, NaN and 1e16 fail. Below that bound every whole double converts to int64
        // exactly.
        if (!j.is_number_float()) return false;
        const double d = j.get<double>();
        return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15;
      },
      [](const nlohmann::json& j) {
        return j.is_number_integer() ? j.get<std::int64_t>() : static_cast<std::int64_t>(j.get<double>());
      });
}

}  // namespace shell
