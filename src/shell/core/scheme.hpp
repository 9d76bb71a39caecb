// Private URL schemes: the request as the web view made it, and the response the program gives.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/core/app_handle.hpp"
#include "shell/core/byte_buffer.hpp"

namespace shell {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct SchemeRequest {
  std::string method;  // "GET", "HEAD", ...
  std::string url;     // the whole address
  Headers headers;
  std::string body;
};

struct SchemeResponse {
  int status = 200;
  Headers headers;  // sent exactly as given, in order
  ByteBuffer body;  // handed to the web view as it is, without a copy
};

struct SchemeContext {
  std::shared_ptr<AppHandle> app;
  std::string webview_label;
};

// Takes exactly one response, possibly after the handler has returned.
using SchemeResponder = std::function<void(SchemeResponse)>;
using SchemeHandler = std::function<void(const SchemeContext&, SchemeRequest, SchemeResponder)>;

}  // namespace shell
