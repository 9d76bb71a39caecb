// What the program's own code may ask of the running application. The backend implements it;
// unit tests give recording fakes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "shell/core/result.hpp"
#include "shell/core/state.hpp"

namespace shell {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // The configured application identifier (reverse-domain form).
  virtual const std::string& identifier() const = 0;

  // The path resolver: the platform's local data folder joined with the identifier,
  // or its error text ("unknown path" when the platform folder cannot be found).
  virtual Result<std::filesystem::path> app_local_data_dir() const = 0;

  // Emits `event` with a JSON payload text to every listening page (in every window), then to
  // the listeners inside the process. Callable from any thread; events keep their order.
  // No listener is success. A failure to hand the event to the pages is returned.
  virtual Result<void> emit(std::string_view event, const std::string& payload_json) = 0;

  // The managed state store.
  virtual const StateStore& state() const = 0;
};

}  // namespace shell
