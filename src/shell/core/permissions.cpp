#include "shell/core/permissions.hpp"

#include <algorithm>

namespace shell {

bool Grant::add(std::string permission, PermissionRule rule) {
  return rules_.emplace(std::move(permission), std::move(rule)).second;
}

bool Grant::allows(std::string_view permission, std::string_view window_label, PageKind page) const {
  auto it = rules_.find(permission);
  if (it == rules_.end()) return false;
  const PermissionRule& r = it->second;
  if (r.pages == PageKind::local && page != PageKind::local) return false;
  return std::find(r.windows.begin(), r.windows.end(), window_label) != r.windows.end();
}

std::string scheme_origin(std::string_view scheme) { return std::string(scheme) + "://localhost/"; }

PageKind classify_page(std::string_view url, const std::vector<std::string>& local_origins) {
  for (const auto& o : local_origins) {
    if (!o.empty() && url.substr(0, o.size()) == o) return PageKind::local;
  }
  return PageKind::remote;
}

}  // namespace shell
