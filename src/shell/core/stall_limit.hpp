// The bound of the program's one stall rule (curl.hpp): how long a transfer may move no byte,
// connecting included, before it ends. Apart from the libcurl layer, so that the clients' settings
// can name it without libcurl's headers.
#pragma once

#include <chrono>

namespace shell::curl {

inline constexpr std::chrono::milliseconds kStallLimit = std::chrono::seconds(60);

}  // namespace shell::curl
