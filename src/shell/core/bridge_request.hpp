// Reading one request that a page sends through the bridge.
//
// The relay (ponte/relay.js) posts one text per call: a header line of its own, the JSON object
// {"url": address of the calling document}, a line feed, then the page's request text, which the
// bridge script writes as {"n": page nonce, "id": call id, "cmd": command name, "args": arguments}.
// Any page script can post any text in place of that request, so the text is bounded before anything
// trusts it: at most `kMaxBridgeRequest` bytes in all, arrays and objects nested at most
// `kMaxBridgeNesting` deep (the request's own object included), well-formed JSON without lone
// surrogates. Parsing builds the value without recursion and stops at the first fault, so no later
// walk of the value (copy, dump, destruction) recurses deeper than the bound.
//
// The relay measures a message before it posts it, by the same bound: in place of a longer one it
// posts only the request's first `kOversizeScan` characters, under the header {"url": ...,
// "over": true} (without the address when that header alone would pass the bound). Such a text is
// read as a request over the bound, so the call gets the answer a longer message gets and the
// launcher never holds the rest. A longer message that reaches the shell anyway is refused here.
//
// A request that breaks a bound still gets an answer when its nonce and call id come before the
// fault (the bridge script writes them first): the caller's promise settles with the argument error
// instead of hanging. A text without them has no caller to answer and is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell {

inline constexpr std::size_t kMaxBridgeRequest = 1 << 20;  // bytes of UTF-8, header line included
inline constexpr std::size_t kMaxBridgeNesting = 64;
// How much of a request over the bound is read for its nonce, call id and command: bytes here,
// UTF-16 units in the relay (never fewer bytes).
inline constexpr std::size_t kOversizeScan = 4096;

struct BridgeRequest {
  std::string page_url;  // from the relay's header line; empty when that line cannot be read
  std::string nonce;
  std::uint64_t id = 0;
  std::string command;  // empty when it cannot be read
  nlohmann::json args = nlohmann::json::object();
  // Set when the request breaks a bound: the argument error to answer with, naming the command and
  // the argument where the fault lies. The call is still judged by the grant first, so a page that
  // may not make it gets the refusal instead.
  std::optional<std::string> unreadable;
};

// The request in `posted`, or nothing when it carries no nonce and call id to answer.
std::optional<BridgeRequest> read_bridge_request(std::string_view posted);

}  // namespace shell
