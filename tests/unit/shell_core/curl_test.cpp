// The libcurl layer's own rules: a refused option is kept and stops the rest; the proxy choice.
#include <gtest/gtest.h>

#include "shell/core/curl.hpp"

namespace {

// The option chain keeps the first failing result: CURLOPT_PROTOCOLS_STR refuses the unknown
// protocol name with CURLE_UNSUPPORTED_PROTOCOL, so the chained CURLOPT_PRIVATE is never applied
// and reading CURLINFO_PRIVATE back gives null, not &marker.
TEST(CurlOptions, FirstRefusalIsKeptAndLaterOptionsAreSkipped) {
  auto h = shell::curl::new_easy();
  ASSERT_TRUE(h);
  shell::curl::Options o(h.get());
  int marker = 0;
  o.set(CURLOPT_URL, "http://127.0.0.1:1/");
  EXPECT_TRUE(o.ok());
  o.set(CURLOPT_PROTOCOLS_STR, "no-such-protocol").set(CURLOPT_PRIVATE, &marker);
  EXPECT_FALSE(o.ok());
  EXPECT_EQ(o.result(), CURLE_UNSUPPORTED_PROTOCOL);
  void* seen = nullptr;
  curl_easy_getinfo(h.get(), CURLINFO_PRIVATE, &seen);
  EXPECT_EQ(seen, nullptr);
}

// proxy_for takes the scheme's own field when it is set; https has none here, so it falls back to
// `all`, and with `all` cleared the answer is empty.
TEST(CurlProxy, SchemeOwnProxyElseTheOneForAll) {
  shell::platform::ProxySettings p;
  p.http = "http://h:1";
  p.all = "http://a:2";
  EXPECT_EQ(shell::curl::proxy_for(p, "http"), "http://h:1");
  EXPECT_EQ(shell::curl::proxy_for(p, "https"), "http://a:2");
  p.all.clear();
  EXPECT_EQ(shell::curl::proxy_for(p, "https"), "");
}

}  // namespace
