/*
 * Builds the window operations a page may call. Each entry pairs a name and its permission id with
 * a body that acts on the calling page's window. The shared wrapper finds that window by the
 * invocation's label through a weak reference to Windows, so the operations never keep the map
 * alive. It rejects the call when the map, the entry or the GTK window is gone.
 */
#include "shell/gtk/window_gtk.hpp"

#include <cmath>
#include <functional>
#include <utility>

#include "shell/core/args.hpp"
#include "shell/core/main_queue.hpp"

namespace shell::gtk {

std::vector<Operation> window_operations(std::shared_ptr<Windows> windows) {
  std::weak_ptr<Windows> weak = windows;
  auto op = [weak](const char* name, std::function<void(Window&, Invocation&)> body) {
    return Operation{name, permission_id("window", name), [weak, body](Invocation& inv) {
                       auto ws = weak.lock();
                       auto it = ws ? ws->find(inv.window_label) : Windows::iterator();
                       if (!ws || it == ws->end() || !it->second->alive()) {
                         return inv.responder.reject("window not found: " + inv.window_label);
                       }
                       body(*it->second, inv);
                     }};
  };
  std::vector<Operation> ops;
  ops.push_back(op("center", [](Window& w, Invocation& inv) {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w.window()));
    GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(w.window()));
    // The monitor is the one holding the window if it is realized, else the primary, else the
    // first; with none, the call is rejected.
    GdkMonitor* m = gw ? gdk_display_get_monitor_at_window(d, gw) : gdk_display_get_primary_monitor(d);
    if (!m) m = gdk_display_get_monitor(d, 0);
    if (!m) return inv.responder.reject("no monitor");
    GdkRectangle area;
    gdk_monitor_get_workarea(m, &area);
    int ww = 0, wh = 0;
    gtk_window_get_size(w.window(), &ww, &wh);
    // Centres within the work area: with area.x 0, width 1920 and a window 800 wide, x is (1920 −
    // 800) / 2 = 560.
    gtk_window_move(w.window(), area.x + (area.width - ww) / 2, area.y + (area.height - wh) / 2);
    inv.responder.resolve(nullptr);
  }));
  ops.push_back(op("close", [](Window& w, Invocation& inv) {
    inv.responder.resolve(nullptr);
    // Closed after the answer has been queued, so the page hears of it first.
    post_to_main([weak = w.weak_from_this()] {
      // The window may have been destroyed before this task runs, so it is checked again through
      // the weak reference.
      if (auto win = weak.lock(); win && win->alive()) gtk_window_close(win->window());
    });
  }));
  ops.push_back(op("set_fullscreen", [](Window& w, Invocation& inv) {
    auto on = arg_bool(inv, "value");
    if (!on) return inv.responder.reject(on.take_error());
    if (*on)
      gtk_window_fullscreen(w.window());
    else
      gtk_window_unfullscreen(w.window());
    inv.responder.resolve(nullptr);
  }));
  ops.push_back(op("set_size", [](Window& w, Invocation& inv) {
    auto width = arg_number(inv, "width");
    if (!width) return inv.responder.reject(width.take_error());
    auto height = arg_number(inv, "height");
    if (!height) return inv.responder.reject(height.take_error());
    for (auto [name, v] : {std::pair{"width", *width}, std::pair{"height", *height}}) {
      // NaN, infinities and values outside 1 to 32767 are rejected before anything changes.
      // Accepted values are rounded, so 799.6 becomes 800.
      if (!std::isfinite(v) || v < 1 || v > 32767) {
        return inv.responder.reject(invalid_arg(inv.command, name, "expected a size from 1 to 32767"));
      }
    }
    gtk_window_resize(w.window(), static_cast<int>(std::lround(*width)), static_cast<int>(std::lround(*height)));
    inv.responder.resolve(nullptr);
  }));
  return ops;
}

}  // namespace shell::gtk
