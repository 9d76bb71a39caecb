// A progress channel: a page passes `new ponte.Channel(onmessage)` as an argument, and the operation
// sends it messages, from any thread, in order, through the main-thread queue. Delivering a message
// is not a page call, so no grant is needed for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/core/invocation.hpp"
#include "shell/core/result.hpp"

namespace shell {

// The backend's side: hands `message_json` to channel `id` of the page that created it. Called on
// the main thread only (Channel::send queues it).
class ChannelSink {
 public:
  virtual ~ChannelSink() = default;
  virtual void deliver_channel(std::uint64_t id, const std::string& message_json) = 0;
};

class Channel {
 public:
  Channel(std::uint64_t id, std::shared_ptr<ChannelSink> sink) : id_(id), sink_(std::move(sink)) {}
  std::uint64_t id() const { return id_; }
  // Queues `message` for the page; callable from any thread. Messages keep their order, and a
  // command answer given after a message arrives after it.
  void send(const nlohmann::json& message) const;

 private:
  std::uint64_t id_;
  std::shared_ptr<ChannelSink> sink_;
};

// The channel passed as argument `name` of the invocation, or "invalid args `<name>` for command
// `<command>`: ..." when it is missing or is not a channel.
Result<Channel> channel_arg(const Invocation& inv, std::string_view name);

// The JSON form in which a page passes a channel: {"__canal__": <id>}.
inline constexpr const char* kChannelKey = "__canal__";

}  // namespace shell
