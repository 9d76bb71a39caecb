/*
 * Serves custom URL schemes for WebKit web views. register_scheme keeps the handler and a weak
 * Core in a heap Registration that WebKit frees with the scheme. on_request copies each request,
 * runs the handler and gives it a responder bound to a shared Pending, which lets only the first
 * answer through and sends a 500 from its destructor if none came. Both paths post finish to the
 * main thread, where the answer becomes a WebKit response.
 */
#include "shell/gtk/scheme_gtk.hpp"

#include <libsoup/soup.h>

#include <atomic>
#include <memory>
#include <string>

#include "shell/core/main_queue.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kLabelKey = "shell-view-label";
// Reading stops after the first chunk that takes the copied body past 64 MiB, so a body can exceed
// this by up to one 16 KiB read.
constexpr gsize kMaxBody = 64 * 1024 * 1024;

struct Registration {
  SchemeHandler handler;
  std::weak_ptr<Core> core;
};

// One pending request: answered once, on the main thread. Dropped unanswered, it answers 500.
class Pending {
 public:
  // Holds its own reference to the request, so the request is still valid when the posted finish
  // runs, after WebKit's callback has returned.
  explicit Pending(WebKitURISchemeRequest* r) : request_(GObjectPtr<WebKitURISchemeRequest>::ref(r)) {}
  // Runs when the last shared owner goes, possibly off the main thread. The exchange makes this
  // fallback and answer exclusive, so an answered request never also gets the 500.
  ~Pending() {
    if (!answered_.exchange(true)) {
      post_to_main([req = request_] {
        finish(req, SchemeResponse{500, {{"Content-Type", "text/plain"}}, ByteBuffer::copy_of("no response")});
      });
    }
  }
  void answer(SchemeResponse r) {
    if (answered_.exchange(true)) return;
    // The queue's tasks must be copyable and the body is not: the task shares the response instead.
    post_to_main(
        [req = request_, resp = std::make_shared<SchemeResponse>(std::move(r))] { finish(req, std::move(*resp)); });
  }

 private:
  static void finish(const GObjectPtr<WebKitURISchemeRequest>& req, SchemeResponse r) {
    // The body's own buffer goes to WebKit: the stream holds it until WebKit has read it, and then
    // frees it (its pages go back to the system), so a large file is never copied on its way out.
    const auto length = static_cast<gint64>(r.body.size());
    // From here the GBytes owns the buffer: its free function deletes the ByteBuffer when the last
    // reference to the bytes drops.
    auto* body = new ByteBuffer(std::move(r.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<ByteBuffer*>(p); }, body);
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto resp = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(resp.get(), static_cast<guint>(r.status), nullptr);
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [k, v] : r.headers) {
      soup_message_headers_append(h, k.c_str(), v.c_str());
      // Matched in any case and also set as the response's content type. With two such headers,
      // the later one wins.
      if (g_ascii_strcasecmp(k.c_str(), "Content-Type") == 0) {
        webkit_uri_scheme_response_set_content_type(resp.get(), v.c_str());
      }
    }
    webkit_uri_scheme_response_set_http_headers(resp.get(), h);  // takes the headers over
    webkit_uri_scheme_request_finish_with_response(req.get(), resp.get());
  }

  GObjectPtr<WebKitURISchemeRequest> request_;
  std::atomic<bool> answered_{false};
};

// Copies everything the handler needs, so the handler can run after WebKit's callback. A missing
// method counts as GET, and headers keep their order and duplicates.
SchemeRequest copy_request(WebKitURISchemeRequest* req) {
  SchemeRequest r;
  const char* method = webkit_uri_scheme_request_get_http_method(req);
  r.method = method ? method : "GET";
  r.url = webkit_uri_scheme_request_get_uri(req);
  if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(req)) {
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, h);
    const char* name;
    const char* value;
    while (soup_message_headers_iter_next(&it, &name, &value)) r.headers.emplace_back(name, value);
  }
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(req)) {
    auto owned = GObjectPtr<GInputStream>::adopt(body);
    char buf[16384];
    for (;;) {
      gssize n = g_input_stream_read(owned.get(), buf, sizeof buf, nullptr, nullptr);
      if (n <= 0) break;
      r.body.append(buf, static_cast<std::size_t>(n));
      if (r.body.size() > kMaxBody) break;
    }
  }
  return r;
}

void on_request(WebKitURISchemeRequest* req, gpointer data) {
  auto* reg = static_cast<Registration*>(data);
  auto pending = std::make_shared<Pending>(req);
  auto core = reg->core.lock();
  // The core may be gone while WebKit still holds the registration. Such requests, and a
  // registration with an empty handler, get a 500 at once.
  if (!core || !reg->handler) {
    pending->answer(SchemeResponse{500, {{"Content-Type", "text/plain"}}, ByteBuffer::copy_of("no handler")});
    return;
  }
  SchemeContext ctx{core, view_label(webkit_uri_scheme_request_get_web_view(req))};
  // A throwing handler gets a 500, unless it had already answered; in that case the earlier answer
  // stands, because answer ignores later calls.
  try {
    reg->handler(ctx, copy_request(req), [pending](SchemeResponse r) { pending->answer(std::move(r)); });
  } catch (...) {
    pending->answer(SchemeResponse{500, {{"Content-Type", "text/plain"}}, ByteBuffer::copy_of("handler failed")});
  }
}

}  // namespace

std::string view_label(WebKitWebView* view) {
  if (!view) return {};
  auto* s = static_cast<const char*>(g_object_get_data(G_OBJECT(view), kLabelKey));
  return s ? s : "";
}

void set_view_label(WebKitWebView* view, const std::string& label) {
  g_object_set_data_full(G_OBJECT(view), kLabelKey, g_strdup(label.c_str()), g_free);
}

void register_scheme(WebKitWebContext* context, const std::string& name, SchemeHandler handler,
                     std::shared_ptr<Core> core) {
  // Owned by WebKit from here: the destroy notify deletes it when the context drops the scheme.
  // Only a weak reference to core is kept.
  auto* reg = new Registration{std::move(handler), core};
  webkit_web_context_register_uri_scheme(context, name.c_str(), on_request, reg,
                                         [](gpointer p) { delete static_cast<Registration*>(p); });
  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(sec, name.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, name.c_str());
}

}  // namespace shell::gtk
