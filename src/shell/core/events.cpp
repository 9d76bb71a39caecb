#include "shell/core/events.hpp"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/main_queue.hpp"

namespace shell {

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

void EventHub::set_page_sink(std::shared_ptr<EventPageSink> sink) {
  std::lock_guard<std::mutex> l(m_);
  sink_ = std::move(sink);
}

std::uint64_t EventHub::listen_page(std::string webview_label, std::string event, std::string handler) {
  std::lock_guard<std::mutex> l(m_);
  const std::uint64_t id = next_id_++;
  pages_.emplace(id, PageListener{std::move(webview_label), std::move(event), std::move(handler)});
  return id;
}

bool EventHub::unlisten_page(std::string_view webview_label, std::string_view event, std::uint64_t id) {
  std::lock_guard<std::mutex> l(m_);
  auto it = pages_.find(id);
  if (it == pages_.end() || it->second.webview != webview_label || it->second.event != event) return false;
  pages_.erase(it);
  return true;
}

void EventHub::drop_page(std::string_view webview_label) {
  std::lock_guard<std::mutex> l(m_);
  for (auto it = pages_.begin(); it != pages_.end();) {
    it = it->second.webview == webview_label ? pages_.erase(it) : std::next(it);
  }
}

std::uint64_t EventHub::listen(std::string event, std::function<void(const Event&)> handler) {
  std::lock_guard<std::mutex> l(m_);
  const std::uint64_t id = next_id_++;
  natives_.emplace(id, NativeListener{std::move(event), std::move(handler)});
  return id;
}

void EventHub::unlisten(std::uint64_t id) {
  std::lock_guard<std::mutex> l(m_);
  natives_.erase(id);
}

std::size_t EventHub::page_listener_count() const {
  std::lock_guard<std::mutex> l(m_);
  return pages_.size();
}

Result<void> EventHub::emit(std::string_view event, const std::string& payload_json, std::optional<std::string> target) {
  if (!valid_event_name(event)) return error("invalid event name: " + std::string(event));
  if (!nlohmann::json::accept(payload_json)) return error("invalid payload for event " + std::string(event));
  post_to_main([w = weak_from_this(), e = std::string(event), p = payload_json, t = std::move(target)] {
    if (auto hub = w.lock()) hub->deliver(e, p, t);
  });
  return {};
}

void EventHub::deliver(const std::string& event, const std::string& payload, const std::optional<std::string>& target) {
  // Copy the listeners out: a handler may listen or unlisten while we deliver.
  std::vector<std::pair<std::string, std::string>> to_pages;
  std::vector<std::pair<std::uint64_t, std::function<void(const Event&)>>> to_natives;
  std::shared_ptr<EventPageSink> sink;
  {
    std::lock_guard<std::mutex> l(m_);
    sink = sink_;
    for (const auto& [id, pl] : pages_) {
      if (pl.event != event || (target && pl.webview != *target)) continue;
      // The payload is spliced in as the JSON text it already is.
      std::string rec = R"({"event":)" + nlohmann::json(event).dump() + R"(,"id":)" + std::to_string(id) +
                        R"(,"handler":)" + nlohmann::json(pl.handler).dump() + R"(,"payload":)" + payload + "}";
      to_pages.emplace_back(pl.webview, std::move(rec));
    }
    if (!target) {
      for (const auto& [id, nl] : natives_) {
        if (nl.event == event) to_natives.emplace_back(id, nl.handler);
      }
    }
  }
  if (sink) {
    for (const auto& [view, rec] : to_pages) sink->deliver_event(view, rec);
  }
  for (const auto& [id, h] : to_natives) h(Event{event, id, payload});
}

}  // namespace shell
