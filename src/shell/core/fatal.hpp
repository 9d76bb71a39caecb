// Program errors: the message goes to standard error and the whole process ends at once,
// whichever thread calls. Nothing unwinds.
#pragma once

#include <string_view>

namespace shell {

[[noreturn]] void fatal(std::string_view message);

}  // namespace shell
