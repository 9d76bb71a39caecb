// The GTK3 + WebKitGTK backend: the main loop, the windows with their web views and the bridge's
// native side. Every decision (grant, routing, order) is the portable core's; this file only moves
// strings and bytes between WebKit and the core. The window and its operations: window_gtk.hpp.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "shell/core/app.hpp"
#include "shell/core/bridge_request.hpp"
#include "shell/core/channel.hpp"
#include "shell/core/core.hpp"
#include "shell/core/lifecycle.hpp"
#include "shell/core/main_queue.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/scheme_gtk.hpp"
#include "shell/gtk/window_gtk.hpp"
#include "shell/ponte/ponte.hpp"

namespace shell::gtk {
namespace {

// The isolated script world that holds the relay and the "ponte" message handler; page scripts run
// in the default world.
constexpr const char* kWorld = "ponte";
// Atomic because request_exit may store from any thread while run reads it after gtk_main returns.
std::atomic<int> g_exit_status{0};

// The replace handler turns invalid UTF-8 inside strings into U+FFFD instead of throwing while the
// reply is built.
std::string dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

class ShellApplication;

// Signal data for one view's messages. It is allocated in create_windows and deleted by the
// signal's destroy notify. The window is held weakly, so a message arriving after it is gone finds
// nothing.
struct ViewHooks {
  ShellApplication* app;
  std::weak_ptr<Window> window;
};

class ShellApplication : public Application {
 public:
  ShellApplication(std::shared_ptr<Core> core, std::shared_ptr<Windows> windows)
      : core_(std::move(core)), windows_(std::move(windows)) {}

  Result<void> init();
  int run() override;

  // Creates the configured windows, once: on the first turn of the loop, or earlier when an automation
  // session asks for its view.
  void create_windows();
  // The view that an automation session drives (the windows are created first if need be).
  WebKitWebView* automation_view();

 private:
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent ev, gpointer data);
  static void on_destroy(GtkWidget*, gpointer data);
  void handle_message(const std::shared_ptr<Window>& w, std::string_view text);

  std::shared_ptr<Core> core_;
  std::shared_ptr<Windows> windows_;
  GObjectPtr<WebKitWebContext> context_;
  // Guards create_windows, which both the idle callback and an automation session may call.
  bool created_ = false;
  // Counts windows created and not yet destroyed; the destroy that brings it to zero quits the
  // main loop.
  int open_windows_ = 0;
};

Result<void> ShellApplication::init() {
  const Config& cfg = core_->context().config;
  GObjectPtr<WebKitWebsiteDataManager> data;
  // With a data directory, site data and cache persist under it; without one, the data manager is
  // ephemeral.
  auto dir = core_->app_local_data_dir();
  if (dir) {
    const std::string base = (*dir / cfg.webview_data_folder).string();
    const std::string cache = (*dir / cfg.webview_data_folder / "cache").string();
    data = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  } else {
    data = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  }
  context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data.get()));
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  // The embedded assets on the shell's own scheme, then the program's schemes.
  std::weak_ptr<Core> weak = core_;
  register_scheme(
      context_.get(), cfg.asset_scheme,
      [weak](const SchemeContext&, SchemeRequest req, SchemeResponder respond) {
        // Holds Core weakly and answers 500 with no body once Core is gone.
        auto c = weak.lock();
        respond(c ? c->context().assets.serve(req) : SchemeResponse{500, {}, {}});
      },
      core_);
  // Every scheme gets the same Core; the program's schemes are registered after the asset scheme.
  for (const auto& s : core_->schemes()) register_scheme(context_.get(), s.name, s.handler, core_);

  if (cfg.automation_allowed) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
                       auto* self = static_cast<ShellApplication*>(self_ptr);
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, self->core_->context().config.product_name.c_str());
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                                          return static_cast<ShellApplication*>(d)->automation_view();
                                        }),
                                        self_ptr);
                     }),
                     this);
  }

  // A PNG icon is decoded through a loader. Otherwise raw RGBA is used only when its size is
  // exactly width*height*4 bytes: 32x32 needs 4096.
  if (const auto& icon = core_->context().default_icon; icon && !icon->png.empty()) {
    // Told the format: a loader that has to guess it would load the system's MIME database first.
    auto loader = GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
    const bool ok = loader &&
                    gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(icon->png.data()),
                                            icon->png.size(), nullptr) &&
                    gdk_pixbuf_loader_close(loader.get(), nullptr);
    // If the write or the close fails, ok is false and no default icon is set.
    if (GdkPixbuf* pb = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr) gtk_window_set_default_icon(pb);
  } else if (icon && icon->width > 0 && icon->height > 0 &&
             icon->rgba.size() == static_cast<std::size_t>(icon->width) * static_cast<std::size_t>(icon->height) * 4) {
    // The stride is width*4, as the RGBA rows carry no padding; with no destroy function, the
    // pixbuf wraps icon->rgba in place.
    auto pb = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
        icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon->width, icon->height, icon->width * 4, nullptr, nullptr));
    gtk_window_set_default_icon(pb.get());
  }

  // Events reach pages through this sink, which shares the windows map that create_windows fills
  // and on_destroy prunes.
  auto sink = std::make_shared<EventsToPages>(windows_);
  core_->events().set_page_sink(sink);
  return {};
}

// Returns the first view created with is-controlled-by-automation, or null when create_windows
// marked none.
WebKitWebView* ShellApplication::automation_view() {
  create_windows();
  for (auto& [label, w] : *windows_) {
    if (w->view() && webkit_web_view_is_controlled_by_automation(w->view())) return w->view();
  }
  return nullptr;
}

void ShellApplication::create_windows() {
  if (created_) return;
  created_ = true;
  const Context& ctx = core_->context();
  const Config& cfg = ctx.config;
  // Views are marked as automation-controlled only when the build allows automation and
  // WEBKIT_INSPECTOR_SERVER is set.
  const bool automation = cfg.automation_allowed && g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  for (const WindowConfig& wc : cfg.windows) {
    // The bridge: the relay in the shell's own world, then the page's scripts in their order.
    auto ucm = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // Injects a script at document start into the top frame only; a null world means the page's
    // own world. The manager takes its own reference, so ours is dropped.
    auto add = [&](std::string_view src, const char* world) {
      const std::string text(src);
      WebKitUserScript* s =
          world ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
                : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(ucm.get(), s);
      webkit_user_script_unref(s);
    };
    add(ponte::relay_script(), kWorld);
    // The label goes in as a JSON-escaped string literal, defined before the program's scripts so
    // they can read it. defineProperty without flags leaves it non-writable and non-configurable.
    add("Object.defineProperty(window,'__ponte_rotulo',{value:" + nlohmann::json(wc.label).dump() + "});", nullptr);
    for (const auto& s : ctx.scripts) add(s, nullptr);

    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                     ucm.get(), "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    set_view_label(view, wc.label);
    WebKitSettings* st = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(st, wc.devtools ? TRUE : FALSE);
    // Page scripts get no clipboard access; developer extras follow the window's devtools setting.
    webkit_settings_set_javascript_can_access_clipboard(st, FALSE);

    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(win), wc.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(win), wc.width, wc.height);
    gtk_window_set_resizable(GTK_WINDOW(win), wc.resizable ? TRUE : FALSE);
    GdkGeometry geo{};
    int hints = 0;
    // Either bound alone sets the hint; the missing side falls back to 0 for the minimum and
    // G_MAXINT16 for the maximum.
    if (wc.min_width || wc.min_height) {
      geo.min_width = wc.min_width.value_or(0);
      geo.min_height = wc.min_height.value_or(0);
      hints |= GDK_HINT_MIN_SIZE;
    }
    if (wc.max_width || wc.max_height) {
      geo.max_width = wc.max_width.value_or(G_MAXINT16);
      geo.max_height = wc.max_height.value_or(G_MAXINT16);
      hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints) gtk_window_set_geometry_hints(GTK_WINDOW(win), nullptr, &geo, static_cast<GdkWindowHints>(hints));
    if (wc.center) gtk_window_set_position(GTK_WINDOW(win), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));

    auto w = std::make_shared<Window>(wc.label, GTK_WINDOW(win), view);
    (*windows_)[wc.label] = w;
    ++open_windows_;

    // The handler is registered in the relay's world, so only a script in that world can post
    // "ponte" messages.
    webkit_user_content_manager_register_script_message_handler_in_world(ucm.get(), "ponte", kWorld);
    auto* hooks = new ViewHooks{this, w};
    g_signal_connect_data(
        ucm.get(), "script-message-received::ponte", G_CALLBACK(on_message), hooks,
        [](gpointer p, GClosure*) { delete static_cast<ViewHooks*>(p); }, GConnectFlags(0));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(win, "destroy", G_CALLBACK(on_destroy), this);

    // Fullscreen is requested before the first load and before the window is shown.
    if (wc.fullscreen) gtk_window_fullscreen(GTK_WINDOW(win));
    const std::string url = core_->start_url(wc);
    webkit_web_view_load_uri(view, url.c_str());
    gtk_widget_show_all(win);
  }
}

void ShellApplication::on_destroy(GtkWidget* widget, gpointer data) {
  auto* self = static_cast<ShellApplication*>(data);
  for (auto it = self->windows_->begin(); it != self->windows_->end(); ++it) {
    if (GTK_WIDGET(it->second->window()) == widget) {
      // Listeners go first, then the Window is told it is gone and leaves the map; any Responder
      // holding it weakly then finds nothing.
      self->core_->events().drop_page(it->first);
      it->second->gone();
      self->windows_->erase(it);
      break;
    }
  }
  // Closing the last counted window ends gtk_main, and run then returns the stored exit status.
  if (--self->open_windows_ <= 0) gtk_main_quit();
}

void ShellApplication::on_load_changed(WebKitWebView* view, WebKitLoadEvent ev, gpointer data) {
  auto* self = static_cast<ShellApplication*>(data);
  if (ev == WEBKIT_LOAD_COMMITTED) {
    // A new page: the old page's listeners go.
    self->core_->events().drop_page(view_label(view));
  } else if (ev == WEBKIT_LOAD_FINISHED) {
    // Static across all views: only the first finished load in the process can print, and only
    // when automation is allowed and SHELL_MARCAR_CARGA is set.
    static bool first = true;
    if (first && self->core_->context().config.automation_allowed && g_getenv("SHELL_MARCAR_CARGA")) {
      std::fprintf(stderr, "shell: load-finished %s\n", webkit_web_view_get_uri(view));
      std::fflush(stderr);
    }
    first = false;
  }
}

void ShellApplication::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* hooks = static_cast<ViewHooks*>(data);
  auto w = hooks->window.lock();
  // Messages for a window already gone, and non-string values, are ignored without an answer.
  if (!w || !w->alive()) return;
  JSCValue* v = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(v)) return;
  GCharPtr text(jsc_value_to_string(v));
  if (!text) return;
  try {
    hooks->app->handle_message(w, text.get());
  } catch (...) {
    // Nothing may unwind into WebKit (an allocation that fails, say); that call stays unanswered.
  }
}

void ShellApplication::handle_message(const std::shared_ptr<Window>& w, std::string_view text) {
  auto req = read_bridge_request(text);
  // An unparsable request is dropped unanswered. A parsed one whose arguments failed carries the
  // error in unreadable, which the router rejects only after its permission check.
  if (!req) return;

  Invocation inv;
  inv.command = std::move(req->command);
  inv.args = std::move(req->args);
  inv.unreadable = std::move(req->unreadable);
  inv.app = core_;
  inv.window_label = w->label();
  inv.page_url = std::move(req->page_url);
  inv.channels = std::make_shared<PageChannels>(w, req->nonce);
  std::weak_ptr<Window> weak = w;
  // The reply echoes the request's nonce and id so the page can match it. It may be built on any
  // thread, is delivered on the main thread, and is dropped if the window has closed.
  inv.responder = Responder([weak, nonce = std::move(req->nonce), id = req->id](bool ok, nlohmann::json value) {
    std::string reply = R"({"t":"r","n":)" + nlohmann::json(nonce).dump() + R"(,"id":)" + std::to_string(id) +
                        R"(,"ok":)" + (ok ? "true" : "false") + R"(,"v":)" + dump(value) + "}";
    post_to_main([weak, reply = std::move(reply)] {
      if (auto win = weak.lock()) win->deliver(reply);
    });
  });
  // Core routes the call; from here on, only the responder answers the page.
  core_->call(std::move(inv));
}

int ShellApplication::run() {
  // Windows are created on the first loop turn, so an automation session's create-web-view may
  // arrive earlier and create them itself.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer d) -> gboolean {
        static_cast<ShellApplication*>(d)->create_windows();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  return g_exit_status.load();
}

}  // namespace
}  // namespace shell::gtk

namespace shell {

// Stores the status, then asks the main thread to quit. If gtk_main is not running, the process
// exits at once with that status.
void request_exit(int status) {
  gtk::g_exit_status.store(status);
  post_to_main([] {
    if (gtk_main_level() > 0)
      gtk_main_quit();
    else
      std::exit(gtk::g_exit_status.load());
  });
}

Result<std::unique_ptr<Application>> build_application(BuildParts parts, Context context) {
  if (!context.config.automation_allowed) {
    // No remote inspector in a build that allows no automation.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
  // gtk_init_check fails when no display opens; the error shows DISPLAY, or nothing when it is
  // unset.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* d = g_getenv("DISPLAY");
    return error(std::string("cannot open display: ") + (d ? d : ""));
  }
  // Each post_to_main wakes the GLib loop with an idle source, so queued work runs on the GTK main
  // thread.
  set_main_queue_waker([] {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer) -> gboolean {
          run_main_queue();
          return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
  });
  auto windows = std::make_shared<gtk::Windows>();
  // The window operations and ShellApplication share one windows map, so operations see exactly
  // the windows create_windows made.
  auto core = Core::assemble(std::move(parts), std::move(context), gtk::window_operations(windows));
  if (!core) return error(core.take_error());
  auto app = std::make_unique<gtk::ShellApplication>(*core, windows);
  // An init failure is passed up as the build's error and no application is returned.
  if (auto r = app->init(); !r) return error(r.take_error());
  return std::unique_ptr<Application>(std::move(app));
}

}  // namespace shell
