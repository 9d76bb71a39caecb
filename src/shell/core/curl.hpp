// The one libcurl layer under the program's two HTTP clients, the game downloads (src/jogo) and
// the self-update plugin: handles as RAII types, one global initialisation, every option checked,
// and the rules that both clients share: the route of a request (the proxy of the platform's
// settings, the built-in trust anchors only) and the stall rule. Each client keeps its own policy
// (redirects, error texts) on top.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "shell/core/platform.hpp"
#include "shell/core/stall_limit.hpp"

namespace shell::curl {

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// New handles, after libcurl's one initialisation for the whole program (a failure there ends
// the program). Null when libcurl has no memory for them.
Easy new_easy();
Multi new_multi();

// Sets options on one handle and keeps the first refusal: after it, later options are skipped,
// and `result` tells the caller, who must check it before the transfer starts.
class Options {
 public:
  explicit Options(CURL* handle) : handle_(handle) {}

  template <class T>
  Options& set(CURLoption option, T value) {
    if (result_ == CURLE_OK) result_ = curl_easy_setopt(handle_, option, value);
    return *this;
  }

  CURLcode result() const { return result_; }
  bool ok() const { return result_ == CURLE_OK; }

 private:
  CURL* handle_;
  CURLcode result_ = CURLE_OK;
};

// The trust anchors of every client: the built-in roots, then `extra` PEM certificates.
std::string trusted_roots(std::string_view extra = {});

// The program's one proxy rule, over the platform's settings: an address of scheme `scheme`
// goes through that scheme's proxy, else the one for all schemes, else none.
const std::string& proxy_for(const platform::ProxySettings& p, std::string_view scheme);

// The route of one request to an address of scheme `scheme`: the proxy of `proxy_for` with the
// bypass list (set even when empty, so that libcurl reads no variable of its own), and only
// `roots_pem` trusted (no system bundle or folder), for the server's certificate over https and
// for an https proxy's. libcurl copies a CA blob into every transfer it sets up, so the roots are
// given only where TLS can take place. The text must outlive the transfer.
void set_route(Options& o, std::string_view roots_pem, const platform::ProxySettings& p, std::string_view scheme);

// The stall rule of one transfer: when no byte has moved for `limit` (while connecting, waiting
// for the response head or between body pieces) the transfer ends. A paused transfer (its data
// waiting for a reader) is not stalled, and a client that drives the transfer itself calls
// `restart` when it starts driving again, so that only the time spent in libcurl counts.
class Stall {
 public:
  explicit Stall(std::chrono::milliseconds limit) : limit_(limit) {}

  void restart() { last_move_ = std::chrono::steady_clock::now(); }
  void set_paused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  // libcurl's result for the transfer, with the end that the rule made given as the timeout it is.
  CURLcode result(CURLcode rc) const {
    return fired_ && rc == CURLE_ABORTED_BY_CALLBACK ? CURLE_OPERATION_TIMEDOUT : rc;
  }

 private:
  friend void set_stall_rule(Options& o, Stall& s);
  static int on_progress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent);

  std::chrono::milliseconds limit_;
  bool paused_ = false;
  bool fired_ = false;
  curl_off_t moved_ = -1;
  std::chrono::steady_clock::time_point last_move_ = std::chrono::steady_clock::now();
};

// Puts the transfer under `s`, which must outlive it.
void set_stall_rule(Options& o, Stall& s);

}  // namespace shell::curl
