#include "shell/core/bridge_request.hpp"

#include <vector>

#include "shell/core/args.hpp"

namespace shell {
namespace {

using nlohmann::json;

// Builds a JSON value from the parser's events with a stack of its own, so that nesting costs heap,
// not the thread's stack, and refuses to open a container past `max_depth`. Parsing stops at the
// first fault; the members completed before it stay in the value, which is how a faulty request's
// nonce and call id are still found.
class Builder {
 public:
  explicit Builder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(json::number_integer_t v) { return put(v); }
  bool number_unsigned(json::number_unsigned_t v) { return put(v); }
  bool number_float(json::number_float_t v, const std::string&) { return put(v); }
  bool string(std::string& v) { return put(std::move(v)); }
  bool binary(json::binary_t& v) { return put(json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool key(std::string& k) {
    open_.back().key = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string&, const Exception& e) {
    // The parser's own text says "surrogate" for an escape that pairs with nothing.
    fault_ = std::string_view(e.what()).find("surrogate") != std::string_view::npos
                 ? "a string holds a lone surrogate"
                 : "not a JSON text (near byte " + std::to_string(position) + ")";
    return false;
  }

  json& value() { return root_; }
  const std::string& fault() const { return fault_; }

  // The argument that was being read when parsing stopped: the member of the request's "args"
  // object, or "args" when the fault is in the arguments but not inside one member; empty when the
  // fault lies outside the arguments.
  std::string argument() const {
    if (open_.empty() || open_.front().key != "args") return {};
    if (open_.size() >= 2 && open_[1].value->is_object() && open_[1].key) return *open_[1].key;
    return "args";
  }

 private:
  struct Open {
    json* value;
    std::optional<std::string> key;  // the member being read, in an object
  };

  // Places `v` in the innermost open container (or as the root); a pointer to it stays valid while
  // it is open, since its container gets no other member meanwhile.
  json* place(json v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& parent = *open_.back().value;
    if (parent.is_object()) return &(parent[*open_.back().key] = std::move(v));
    parent.push_back(std::move(v));
    return &parent.back();
  }
  template <class V>
  bool put(V&& v) {
    place(json(std::forward<V>(v)));
    if (!open_.empty()) open_.back().key.reset();
    return true;
  }
  bool open(json container) {
    if (open_.size() >= max_depth_) {
      fault_ = "nested deeper than " + std::to_string(max_depth_) + " levels";
      return false;
    }
    open_.push_back({place(std::move(container)), std::nullopt});
    return true;
  }
  bool close() {
    open_.pop_back();
    if (!open_.empty()) open_.back().key.reset();
    return true;
  }

  std::size_t max_depth_;
  json root_;
  std::vector<Open> open_;
  std::string fault_;
};

bool parse_bounded(std::string_view text, Builder& b) {
  return json::sax_parse(text.data(), text.data() + text.size(), &b);
}

}  // namespace

std::optional<BridgeRequest> read_bridge_request(std::string_view posted) {
  const std::size_t eol = posted.find('\n');
  if (eol == std::string_view::npos) return std::nullopt;
  const std::string_view header = posted.substr(0, eol);
  const std::string_view text = posted.substr(eol + 1);
  bool oversize = posted.size() > kMaxBridgeRequest;

  BridgeRequest req;
  // The header is the relay's own flat object, with the address and, for the head of a request that
  // the relay cut, the mark "over"; a header over the bound leaves the address empty, which the
  // router takes for a remote page.
  if (header.size() <= kMaxBridgeRequest) {
    Builder h(1);
    if (parse_bounded(header, h) && h.value().is_object()) {
      const json& fields = h.value();
      auto url = fields.find("url");
      if (url != fields.end() && url->is_string()) req.page_url = url->get<std::string>();
      auto over = fields.find("over");
      if (over != fields.end() && *over == true) oversize = true;
    }
  }

  Builder b(kMaxBridgeNesting);
  const bool complete = parse_bounded(oversize ? text.substr(0, kOversizeScan) : text, b);
  json& root = b.value();
  if (!root.is_object()) return std::nullopt;
  auto nonce = root.find("n");
  auto id = root.find("id");
  if (nonce == root.end() || !nonce->is_string() || id == root.end() || !id->is_number_unsigned()) return std::nullopt;
  req.nonce = nonce->get<std::string>();
  req.id = id->get<std::uint64_t>();
  auto cmd = root.find("cmd");
  const bool named = cmd != root.end() && cmd->is_string();
  if (named) req.command = cmd->get<std::string>();

  if (oversize) {
    req.unreadable =
        invalid_arg(req.command, "", "request over the limit of " + std::to_string(kMaxBridgeRequest) + " bytes");
  } else if (!complete) {
    req.unreadable = invalid_arg(req.command, b.argument(), b.fault());
  } else if (!named) {
    req.unreadable = invalid_arg(req.command, "", "no command name");
  } else if (auto args = root.find("args"); args != root.end()) {
    req.args = std::move(*args);
  }
  return req;
}

}  // namespace shell
