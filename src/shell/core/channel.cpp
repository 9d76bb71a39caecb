/*
 * Sends channel messages through the main-thread queue, and turns a page's channel argument into a
 * Channel bound to the invocation's sink.
 */
#include "shell/core/channel.hpp"

#include "shell/core/args.hpp"
#include "shell/core/main_queue.hpp"

namespace shell {

void Channel::send(const nlohmann::json& message) const {
  // The message is serialised here on the sender's thread, and the task keeps its own copy of the
  // text and of the sink pointer.
  post_to_main([sink = sink_, id = id_, text = message.dump()] {
    if (sink) sink->deliver_channel(id, text);
  });
}

Result<Channel> channel_arg(const Invocation& inv, std::string_view name) {
  auto v = arg_value(inv, name);
  if (!v) return error(v.take_error());
  const nlohmann::json& j = **v;
  auto it = j.is_object() ? j.find(kChannelKey) : j.end();
  // The id must be a non-negative integer, and the invocation must carry a sink.
  if (!j.is_object() || it == j.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0 || !inv.channels) {
    return error(invalid_arg(inv.command, name, "expected a channel"));
  }
  return Channel(it->get<std::uint64_t>(), inv.channels);
}

}  // namespace shell
