// Private URL schemes on a WebKit web context: the request is copied out, the program's handler gets it
// with the scheme context and a responder, and the response goes back on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/core/core.hpp"

namespace shell::gtk {

// The label a web view was given when the shell created it ("" for any other view).
std::string view_label(WebKitWebView* view);
void set_view_label(WebKitWebView* view, const std::string& label);

// Registers `name` on `context` with `handler`; every request is answered exactly once (a handler
// that drops its responder gets a 500 answer).
void register_scheme(WebKitWebContext* context, const std::string& name, SchemeHandler handler,
                     std::shared_ptr<Core> core);

}  // namespace shell::gtk
