// The web view's own bound for a large file from a private scheme: a bare WebKitGTK window whose
// scheme "jogo" answers "grande.bin" with 64 MiB held in memory since start-up (one GBytes handed
// to WebKit with its exact length, no copy per request) and every other path with a small page.
// Both answers carry the launcher's two headers. It can be driven by WebKitWebDriver like the
// launcher, so the same script in the page times both.
//   bench_protocolo_janela_nua [--automation]
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr gsize kTamanho = 64u * 1024 * 1024;
constexpr char kPagina[] = "<!doctype html><meta charset=utf-8><title>nua</title><p>janela nua</p>";

GBytes* grande = nullptr;
WebKitWebView* vista = nullptr;

void responder(WebKitURISchemeRequest* req, GBytes* corpo, const char* tipo) {
  GInputStream* s = g_memory_input_stream_new_from_bytes(corpo);
  WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(s, static_cast<gint64>(g_bytes_get_size(corpo)));
  webkit_uri_scheme_response_set_content_type(r, tipo);
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(h, "Content-Type", tipo);
  soup_message_headers_append(h, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(r, h);
  webkit_uri_scheme_request_finish_with_response(req, r);
  g_object_unref(r);
  g_object_unref(s);
}

void servir(WebKitURISchemeRequest* req, gpointer) {
  const char* caminho = webkit_uri_scheme_request_get_path(req);
  if (caminho != nullptr && std::strcmp(caminho, "/grande.bin") == 0) {
    responder(req, grande, "application/octet-stream");
    return;
  }
  GBytes* pagina = g_bytes_new_static(kPagina, sizeof kPagina - 1);
  responder(req, pagina, "text/html; charset=utf-8");
  g_bytes_unref(pagina);
}

WebKitWebView* vista_da_automacao(WebKitAutomationSession*, gpointer) { return vista; }

void automacao(WebKitWebContext*, WebKitAutomationSession* sessao, gpointer) {
  g_signal_connect(sessao, "create-web-view", G_CALLBACK(vista_da_automacao), nullptr);
}

}  // namespace

int main(int, char**) {
  gtk_init(nullptr, nullptr);
  // Not all zero, so that no page is shared between the pieces WebKit copies.
  auto* dados = static_cast<guint8*>(g_malloc(kTamanho));
  for (gsize i = 0; i < kTamanho; ++i) dados[i] = static_cast<guint8>(i * 131 + 7);
  grande = g_bytes_new_take(dados, kTamanho);

  WebKitWebContext* ctx = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(ctx, "jogo", servir, nullptr, nullptr);
  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(ctx);
  webkit_security_manager_register_uri_scheme_as_secure(sec, "jogo");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, "jogo");
  const bool automatizada = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  if (automatizada) {
    webkit_web_context_set_automation_allowed(ctx, TRUE);
    g_signal_connect(ctx, "automation-started", G_CALLBACK(automacao), nullptr);
  }
  vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "is-controlled-by-automation",
                                       automatizada ? TRUE : FALSE, nullptr));
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(win), 1280, 720);
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(vista));
  g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(vista, "jogo://localhost/index.html");
  gtk_widget_show_all(win);
  gtk_main();
  g_bytes_unref(grande);
  return 0;
}
