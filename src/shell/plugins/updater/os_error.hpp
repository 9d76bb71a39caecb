// An operating-system error as the user sees it: the system's message and its numeric code.
#pragma once

#include <cstring>
#include <string>

namespace shell::updater {

inline std::string os_error(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace shell::updater
