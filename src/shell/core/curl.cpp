#include "shell/core/curl.hpp"

#include <openssl/ssl.h>

#include <mutex>

#include "shell/core/fatal.hpp"
#include "shell/core/trust_roots.hpp"

namespace shell::curl {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    // OpenSSL's error texts are never shown (no client asks libcurl for an error buffer), so its
    // tables of them, over half a mebibyte, are not loaded.
    OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_SSL_STRINGS | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS, nullptr);
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) fatal("erro ao iniciar a libcurl");
  });
}

}  // namespace

Easy new_easy() {
  global_init();
  return Easy(curl_easy_init());
}

Multi new_multi() {
  global_init();
  return Multi(curl_multi_init());
}

std::string trusted_roots(std::string_view extra) {
  std::string pem(trust_roots());
  if (!extra.empty()) {
    pem += "\n";
    pem += extra;
  }
  return pem;
}

namespace {

void set_trust(Options& o, std::string_view roots_pem, bool peer, bool proxy) {
  // libcurl copies the blob's description when it is set; NOCOPY leaves the text where it is.
  curl_blob roots{const_cast<char*>(roots_pem.data()), roots_pem.size(), CURL_BLOB_NOCOPY};
  o.set(CURLOPT_CAINFO, nullptr).set(CURLOPT_CAPATH, nullptr);
  if (peer) o.set(CURLOPT_CAINFO_BLOB, &roots);
  o.set(CURLOPT_PROXY_CAINFO, nullptr).set(CURLOPT_PROXY_CAPATH, nullptr);
  if (proxy) o.set(CURLOPT_PROXY_CAINFO_BLOB, &roots);
  o.set(CURLOPT_SSL_VERIFYPEER, 1L).set(CURLOPT_SSL_VERIFYHOST, 2L);
  o.set(CURLOPT_PROXY_SSL_VERIFYPEER, 1L).set(CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
}

}  // namespace

const std::string& proxy_for(const platform::ProxySettings& p, std::string_view scheme) {
  const std::string& own = scheme == "https" ? p.https : p.http;
  return own.empty() ? p.all : own;
}

void set_route(Options& o, std::string_view roots_pem, const platform::ProxySettings& p, std::string_view scheme) {
  const std::string& proxy = proxy_for(p, scheme);
  set_trust(o, roots_pem, scheme == "https", !proxy.empty());
  o.set(CURLOPT_PROXY, proxy.c_str());
  o.set(CURLOPT_NOPROXY, p.no_proxy.c_str());
  // The proxy's answer to CONNECT is not the server's: the header callbacks never see it.
  o.set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

int Stall::on_progress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto& s = *static_cast<Stall*>(self);
  if (s.paused_) return 0;  // data waits for its reader: not a stall of the network
  const auto now = std::chrono::steady_clock::now();
  if (received + sent != s.moved_) {
    s.moved_ = received + sent;
    s.last_move_ = now;
    return 0;
  }
  if (now - s.last_move_ <= s.limit_) return 0;
  s.fired_ = true;
  return 1;
}

void set_stall_rule(Options& o, Stall& s) {
  o.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.limit_.count()))
      .set(CURLOPT_NOPROGRESS, 0L)
      .set(CURLOPT_XFERINFOFUNCTION, &Stall::on_progress)
      .set(CURLOPT_XFERINFODATA, &s);
}

}  // namespace shell::curl
