// A window of the GTK backend with its web view, the two sinks that carry channel messages and
// events into its page, and the window operations that a grant can give a page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/channel.hpp"
#include "shell/core/events.hpp"
#include "shell/core/plugin.hpp"

namespace shell::gtk {

// One window with its web view. Lives until the window is destroyed; everything that reaches it later
// (answers, events, channel messages) holds a weak reference.
class Window : public std::enable_shared_from_this<Window> {
 public:
  Window(std::string label, GtkWindow* w, WebKitWebView* v) : label_(std::move(label)), window_(w), view_(v) {}
  const std::string& label() const { return label_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  bool alive() const { return window_ != nullptr; }
  void gone() {
    window_ = nullptr;
    view_ = nullptr;
  }
  // Hands one message to the page's `__ponte_entrega`. Main thread only.
  void deliver(const std::string& message_json) const {
    if (!view_) return;
    const std::string js = "window.__ponte_entrega&&window.__ponte_entrega(" + message_json + ");";
    webkit_web_view_evaluate_javascript(view_, js.c_str(), static_cast<gssize>(js.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

 private:
  std::string label_;
  GtkWindow* window_;
  WebKitWebView* view_;
};

using Windows = std::map<std::string, std::shared_ptr<Window>, std::less<>>;

// Channel messages go to the page that made the call; the page's nonce keeps them from a later page.
class PageChannels : public ChannelSink {
 public:
  PageChannels(std::weak_ptr<Window> w, std::string nonce) : w_(std::move(w)), nonce_(std::move(nonce)) {}
  void deliver_channel(std::uint64_t id, const std::string& message_json) override {
    if (auto w = w_.lock()) {
      w->deliver(R"({"t":"c","n":)" + nlohmann::json(nonce_).dump() + R"(,"c":)" + std::to_string(id) + R"(,"m":)" +
                 message_json + "}");
    }
  }

 private:
  std::weak_ptr<Window> w_;
  std::string nonce_;
};

class EventsToPages : public EventPageSink {
 public:
  explicit EventsToPages(std::shared_ptr<Windows> windows) : windows_(std::move(windows)) {}
  void deliver_event(const std::string& label, const std::string& record_json) override {
    auto it = windows_->find(label);
    if (it != windows_->end()) it->second->deliver(R"({"t":"e","r":)" + record_json + "}");
  }

 private:
  std::shared_ptr<Windows> windows_;
};

// The window module: centre, close, full screen and size, each acting on the calling page's window.
// The router refuses any other window operation like one the grant does not give.
std::vector<Operation> window_operations(std::shared_ptr<Windows> windows);

}  // namespace shell::gtk
