// Events between the process and its pages.
//
// Design: pages listen through the bridge (`ponte.event.listen`), code inside the process through
// `listen`. `emit` may be called from any thread: it validates the name and payload, takes the
// listeners registered at that moment and queues the delivery to them on the main-thread queue
// (main_queue.hpp), so events reach the listening pages in the order they were emitted, even when
// emitted on the main thread itself, then the listeners inside the process. A listener that
// subscribes after the emission does not get the event; one removed before the delivery does not
// either. No listener is success. A page's listeners go away when the page is replaced (`drop_page`).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/result.hpp"

namespace shell {

// Event names: non-empty, only ASCII letters, digits, '-', '/', ':' and '_'.
bool valid_event_name(std::string_view name);

struct Event {
  std::string name;
  std::uint64_t id;          // the listener's id
  std::string payload_json;  // JSON text
};

// The backend's side: hands a listener record to the page in web view `webview_label`; main thread.
class EventPageSink {
 public:
  virtual ~EventPageSink() = default;
  // `record_json`: {"event": name, "id": listener id, "handler": page key, "payload": value}
  virtual void deliver_event(const std::string& webview_label, const std::string& record_json) = 0;
};

// Create with std::make_shared: queued deliveries hold a weak reference to the hub.
class EventHub : public std::enable_shared_from_this<EventHub> {
 public:
  void set_page_sink(std::shared_ptr<EventPageSink> sink);

  // A page listener: `handler` is the page's own key for its callback. Returns the listener id.
  std::uint64_t listen_page(std::string webview_label, std::string event, std::string handler);
  // Removes the page listener `id` of `event` in that web view; false when there was none.
  bool unlisten_page(std::string_view webview_label, std::string_view event, std::uint64_t id);
  // Forgets every listener of a web view whose page was replaced.
  void drop_page(std::string_view webview_label);

  // A listener inside the process; called on the main thread.
  std::uint64_t listen(std::string event, std::function<void(const Event&)> handler);
  void unlisten(std::uint64_t id);

  // Queues `event` for every listener registered now (or, with `target`, for the pages of that web view
  // only).
  // Fails on an invalid name ("invalid event name") or a payload that is not JSON ("invalid payload").
  Result<void> emit(std::string_view event, const std::string& payload_json,
                    std::optional<std::string> target = std::nullopt);

  std::size_t page_listener_count() const;

 private:
  void deliver(const std::string& event, const std::string& payload, const std::vector<std::uint64_t>& listeners);

  struct PageListener {
    std::string webview;
    std::string event;
    std::string handler;
  };
  struct NativeListener {
    std::string event;
    std::function<void(const Event&)> handler;
  };
  mutable std::mutex m_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, PageListener> pages_;
  std::map<std::uint64_t, NativeListener> natives_;
  std::shared_ptr<EventPageSink> sink_;
};

}  // namespace shell
