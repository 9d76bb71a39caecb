// A bare WebKitGTK window: 1280 x 720, one web view with persistent data, the page
// app://localhost/launcher.html served from the folder given as argument. Prints
// "referencia: load-finished" to standard error when the page has loaded.
// The page gets a stand-in `ponte` whose calls travel as text through a script message handler to
// this process, which reads them and leaves them unanswered (rejected at once in the page): the page
// runs its start-up calls, and both windows pay for a message channel, but no launcher work is done.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

static std::string pasta;

static void servir(WebKitURISchemeRequest* req, gpointer) {
  const char* caminho = webkit_uri_scheme_request_get_path(req);
  std::string arquivo = pasta + (caminho ? caminho : "/");
  gchar* dados = nullptr;
  gsize n = 0;
  if (!g_file_get_contents(arquivo.c_str(), &dados, &n, nullptr)) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(req, e);
    g_error_free(e);
    return;
  }
  const char* tipo = g_str_has_suffix(arquivo.c_str(), ".html")   ? "text/html"
                     : g_str_has_suffix(arquivo.c_str(), ".json") ? "application/json"
                     : g_str_has_suffix(arquivo.c_str(), ".png")  ? "image/png"
                                                                  : "application/octet-stream";
  GInputStream* s = g_memory_input_stream_new_from_data(dados, static_cast<gssize>(n), g_free);
  webkit_uri_scheme_request_finish(req, s, static_cast<gint64>(n), tipo);
  g_object_unref(s);
}

static const char kPonte[] = R"JS(
(() => {
  const enviar = (cmd, args) => {
    window.webkit.messageHandlers.ponte.postMessage(JSON.stringify({cmd, args}));
    return Promise.reject(new Error('sem ponte'));
  };
  window.ponte = {invoke: enviar, updater: {check: () => enviar('plugin:updater|check', {})}};
})();
)JS";

static void mensagem(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer) {
  gchar* texto = jsc_value_to_string(webkit_javascript_result_get_js_value(r));
  g_free(texto);
}

static void carga(WebKitWebView*, WebKitLoadEvent ev, gpointer) {
  static bool primeira = true;
  if (ev == WEBKIT_LOAD_FINISHED && primeira) {
    primeira = false;
    std::fprintf(stderr, "referencia: load-finished\n");
    std::fflush(stderr);
  }
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "uso: bench_janela_referencia <pasta app> <pasta de dados>\n");
    return 2;
  }
  pasta = argv[1];
  gtk_init(nullptr, nullptr);
  WebKitWebsiteDataManager* dm = webkit_website_data_manager_new("base-data-directory", argv[2], "base-cache-directory",
                                                                 (std::string(argv[2]) + "/cache").c_str(), nullptr);
  WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(dm);
  webkit_web_context_register_uri_scheme(ctx, "app", servir, nullptr, nullptr);
  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(ctx);
  webkit_security_manager_register_uri_scheme_as_secure(sec, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, "app");
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  g_signal_connect(ucm, "script-message-received::ponte", G_CALLBACK(mensagem), nullptr);
  webkit_user_content_manager_register_script_message_handler(ucm, "ponte");
  WebKitUserScript* us = webkit_user_script_new(kPonte, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, us);
  webkit_user_script_unref(us);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", ucm, nullptr));
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(win), 1280, 720);
  gtk_window_set_position(GTK_WINDOW(win), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(win), view);
  g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(carga), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/launcher.html");
  gtk_widget_show_all(win);
  gtk_main();
  return 0;
}
