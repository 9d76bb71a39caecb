/*
 * Keeps two tables of event listeners (those of pages in web views and those inside the process)
 * under one mutex, and queues each emitted event for delivery on the main thread. `emit` validates
 * the name and payload, records the ids of the listeners matching at that moment and posts a task
 * through `post_to_main`. That task calls `deliver`, which keeps only the ids still registered. It
 * builds a JSON record for each page listener and hands it to the page sink, then calls the native
 * handlers. Both tables draw ids from the one counter `next_id_`, so an id is in at most one of
 * them.
 */
#include "shell/core/events.hpp"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/main_queue.hpp"

namespace shell {

// Accepts only ASCII letters, digits and "-/:_"; for example "app:ready" passes, while "app ready"
// and "" fail.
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
  // Shared with `listen`: page and native ids never collide, which `deliver` relies on to look an
  // id up in one table and then the other.
  const std::uint64_t id = next_id_++;
  pages_.emplace(id, PageListener{std::move(webview_label), std::move(event), std::move(handler)});
  return id;
}

bool EventHub::unlisten_page(std::string_view webview_label, std::string_view event, std::uint64_t id) {
  std::lock_guard<std::mutex> l(m_);
  auto it = pages_.find(id);
  // The id must also match the web view and the event; otherwise nothing is removed and the result
  // is false.
  if (it == pages_.end() || it->second.webview != webview_label || it->second.event != event) return false;
  pages_.erase(it);
  return true;
}

void EventHub::drop_page(std::string_view webview_label) {
  std::lock_guard<std::mutex> l(m_);
  for (auto it = pages_.begin(); it != pages_.end();) {
    // `erase` returns the next iterator, so erasing while walking the map skips no entry.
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

Result<void> EventHub::emit(std::string_view event, const std::string& payload_json,
                            std::optional<std::string> target) {
  if (!valid_event_name(event)) return error("invalid event name: " + std::string(event));
  // Checked here because `deliver` splices the payload text unparsed into the page record.
  if (!nlohmann::json::accept(payload_json)) return error("invalid payload for event " + std::string(event));
  // The event belongs to the listeners registered now; one that subscribes before the delivery runs
  // on the main thread does not get it. Pages come first, then the listeners inside the process.
  std::vector<std::uint64_t> listeners;
  {
    std::lock_guard<std::mutex> l(m_);
    for (const auto& [id, pl] : pages_) {
      if (pl.event == event && (!target || pl.webview == *target)) listeners.push_back(id);
    }
    // An event with a target reaches only that web view's page listeners; native listeners are
    // skipped.
    if (!target) {
      for (const auto& [id, nl] : natives_) {
        if (nl.event == event) listeners.push_back(id);
      }
    }
  }
  if (listeners.empty()) return {};
  // The lambda copies the name and payload because the caller's strings may be gone by the time
  // the task runs. It holds a weak pointer, so a hub destroyed before the task runs drops the
  // delivery instead of being kept alive.
  post_to_main([w = weak_from_this(), e = std::string(event), p = payload_json, ids = std::move(listeners)] {
    if (auto hub = w.lock()) hub->deliver(e, p, ids);
  });
  return {};
}

void EventHub::deliver(const std::string& event, const std::string& payload, const std::vector<std::uint64_t>& ids) {
  // Of the listeners chosen at emission, those still registered; copied out, since a handler may
  // listen or unlisten while we deliver.
  std::vector<std::pair<std::string, std::string>> to_pages;
  std::vector<std::pair<std::uint64_t, std::function<void(const Event&)>>> to_natives;
  std::shared_ptr<EventPageSink> sink;
  {
    std::lock_guard<std::mutex> l(m_);
    // Copied under the lock so a concurrent `set_page_sink` cannot swap the sink mid-delivery;
    // with no sink set, page records are built but dropped.
    sink = sink_;
    for (const std::uint64_t id : ids) {
      if (auto pl = pages_.find(id); pl != pages_.end()) {
        // The payload is spliced in as the JSON text it already is.
        std::string rec = R"({"event":)" + nlohmann::json(event).dump() + R"(,"id":)" + std::to_string(id) +
                          R"(,"handler":)" + nlohmann::json(pl->second.handler).dump() + R"(,"payload":)" + payload +
                          "}";
        to_pages.emplace_back(pl->second.webview, std::move(rec));
      } else if (auto nl = natives_.find(id); nl != natives_.end()) {
        // The handler is copied so it stays callable even if it unlistens itself during the call.
        to_natives.emplace_back(id, nl->second.handler);
      }
    }
  }
  if (sink) {
    for (const auto& [view, rec] : to_pages) sink->deliver_event(view, rec);
  }
  // Handlers run outside the lock, since a handler calling `listen` or `unlisten` would otherwise
  // deadlock on the non-recursive mutex. For example, with ids [3, 5] chosen and page listener 3
  // unlistened before delivery, only native 5 is called.
  for (const auto& [id, h] : to_natives) h(Event{event, id, payload});
}

}  // namespace shell
