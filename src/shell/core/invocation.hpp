// A command invocation from a page, as the command handler receives it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/core/app_handle.hpp"

namespace shell {

class ChannelSink;  // channel.hpp

// Takes exactly one answer; later answers are ignored. May be answered from any thread,
// after the handler has returned. Dropping it unanswered leaves the page's promise to the shell.
class Responder {
 public:
  using Sink = std::function<void(bool ok, nlohmann::json value)>;
  Responder() = default;
  explicit Responder(Sink sink) : sink_(std::make_shared<Sink>(std::move(sink))) {}

  void resolve(nlohmann::json value) { answer(true, std::move(value)); }
  // The error value the page's promise rejects with (for the program's commands, a JSON string).
  void reject(nlohmann::json value) { answer(false, std::move(value)); }
  bool answered() const { return !sink_; }

 private:
  void answer(bool ok, nlohmann::json v) {
    if (auto s = std::move(sink_)) (*s)(ok, std::move(v));
  }
  std::shared_ptr<Sink> sink_;
};

struct Invocation {
  std::string command;             // the command name, as the page sent it
  nlohmann::json args;             // a JSON object of arguments
  std::shared_ptr<AppHandle> app;  // handle of the invoking window's application
  std::string window_label;        // label of the invoking window
  std::string page_url;            // address of the calling page
  Responder responder;
  std::shared_ptr<ChannelSink> channels;  // where the calling page's progress channels are reached
  // Set when the page's request broke a bound of the bridge (bridge_request.hpp): the argument error
  // the router answers with, once the grant has let the call through, in place of running it.
  std::optional<std::string> unreadable;
};

// The program's command handler: answers the invocation (now or later) and says whether it
// handled the command. When it returns false the shell answers with its "not found" error.
using CommandHandler = std::function<bool(Invocation&)>;

}  // namespace shell
