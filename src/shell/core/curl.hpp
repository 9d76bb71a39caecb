// The one libcurl layer under the shell's HTTP clients (game downloads, self-update): handles as
// RAII types, one global initialisation, every option checked, and the rules that all clients
// share: the proxy of the platform's settings and the built-in trust anchors only. Each client
// keeps its own policy (redirects, error texts) on top.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

#include "shell/core/platform.hpp"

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

// Only `roots_pem` is trusted (no system bundle or folder): for the server's certificate when
// `peer`, for an https proxy's when `proxy`. libcurl copies a CA blob into every transfer it sets
// up, so a client gives it only where TLS can take place. The text must outlive the transfer.
void set_trust(Options& o, std::string_view roots_pem, bool peer, bool proxy);

// The program's one proxy rule, over the platform's settings: an address of scheme `scheme`
// goes through that scheme's proxy, else the one for all schemes, else none; the bypass list
// applies. Set even when empty, so that libcurl reads no variable of its own.
const std::string& proxy_for(const platform::ProxySettings& p, std::string_view scheme);
void set_proxy(Options& o, const platform::ProxySettings& p, std::string_view scheme);

}  // namespace shell::curl
