// Small fakes shared by the core tests: a recording application handle, and answers captured from a
// responder.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/core/app_handle.hpp"
#include "shell/core/invocation.hpp"
#include "shell/core/main_queue.hpp"

namespace test {

struct Answer {
  bool done = false;
  bool ok = false;
  nlohmann::json value;
};

inline shell::Responder capture(std::shared_ptr<Answer> a) {
  return shell::Responder([a](bool ok, nlohmann::json v) {
    a->done = true;
    a->ok = ok;
    a->value = std::move(v);
  });
}

inline shell::Invocation call(std::string command, nlohmann::json args, std::string url, std::shared_ptr<Answer> a,
                              std::string window = "main") {
  shell::Invocation inv;
  inv.command = std::move(command);
  inv.args = std::move(args);
  inv.window_label = std::move(window);
  inv.page_url = std::move(url);
  inv.responder = capture(std::move(a));
  return inv;
}

// Runs the main-thread queue until it is empty.
inline void drain() {
  shell::set_main_queue_waker([] {});
  while (shell::run_main_queue() > 0) {
  }
}

}  // namespace test
