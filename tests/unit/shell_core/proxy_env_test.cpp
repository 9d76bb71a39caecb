// The proxy environment variables combined into the platform's proxy settings.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>

#include "shell/core/proxy_env.hpp"

namespace {

// For each variable the lower-case name is read first and wins; an empty value counts as unset, so
// an empty http_proxy falls through to HTTP_PROXY, and no_proxy "*" beats NO_PROXY "x".
TEST(ProxyEnv, LowerCaseWinsUpperCaseCountsEmptyDoesNot) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    // Compared in this field order against the settings that proxy_from_env returns.
    std::array<std::string, 4> expected;  // http, https, all, no_proxy
  } cases[] = {
      {{}, {}},
      {{{"HTTP_PROXY", "http://p:1"}}, {"http://p:1", "", "", ""}},
      {{{"http_proxy", "http://a:1"}, {"HTTP_PROXY", "http://b:2"}}, {"http://a:1", "", "", ""}},
      {{{"http_proxy", ""}, {"HTTP_PROXY", "http://b:2"}}, {"http://b:2", "", "", ""}},
      {{{"HTTPS_PROXY", "http://s:3"}, {"all_proxy", "socks5://t:4"}, {"NO_PROXY", "a.b,.c"}},
       {"", "http://s:3", "socks5://t:4", "a.b,.c"}},
      {{{"https_proxy", "http://s:3"}, {"ALL_PROXY", "http://u:5"}, {"no_proxy", "*"}, {"NO_PROXY", "x"}},
       {"", "http://s:3", "http://u:5", "*"}},
  };
  for (const auto& c : cases) {
    // The lookup returns nullopt for a name absent from the case's map, the way an unset
    // environment variable reads.
    const auto p = shell::platform::proxy_from_env([&](const char* name) -> std::optional<std::string> {
      if (auto it = c.env.find(name); it != c.env.end()) return it->second;
      return std::nullopt;
    });
    EXPECT_EQ((std::array<std::string, 4>{p.http, p.https, p.all, p.no_proxy}), c.expected);
  }
}

}  // namespace
