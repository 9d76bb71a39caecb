/*
 * Fills ProxySettings from four proxy variables read through the injected lookup. Each field takes
 * the lower-case name first, then the upper-case one, and an empty value falls through.
 */
#include "shell/core/proxy_env.hpp"

namespace shell::platform {
namespace {

std::string first_set(const EnvLookup& lookup, const char* lower, const char* upper) {
  for (const char* name : {lower, upper}) {
    if (auto v = lookup(name); v && !v->empty()) return *v;
  }
  // Neither name is set to a non-empty value, so the field stays an empty string.
  return {};
}

}  // namespace

ProxySettings proxy_from_env(const EnvLookup& lookup) {
  ProxySettings p;
  p.http = first_set(lookup, "http_proxy", "HTTP_PROXY");
  p.https = first_set(lookup, "https_proxy", "HTTPS_PROXY");
  p.all = first_set(lookup, "all_proxy", "ALL_PROXY");
  p.no_proxy = first_set(lookup, "no_proxy", "NO_PROXY");
  return p;
}

}  // namespace shell::platform
