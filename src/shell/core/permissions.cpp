/*
 * Holds a window grant as one rule per permission and answers whether a call is allowed. It also
 * builds the list of local origins from scheme roots and classifies a page address by prefix
 * against that list.
 */
#include "shell/core/permissions.hpp"

#include <algorithm>

namespace shell {

bool Grant::add(std::string permission, PermissionRule rule) {
  // `emplace` leaves an existing entry untouched, so the first rule for a permission stays.
  return rules_.emplace(std::move(permission), std::move(rule)).second;
}

bool Grant::allows(std::string_view permission, std::string_view window_label, PageKind page) const {
  auto it = rules_.find(permission);
  if (it == rules_.end()) return false;
  const PermissionRule& r = it->second;
  // A remote rule admits both kinds of page; a local rule admits only local pages.
  if (r.pages == PageKind::local && page != PageKind::local) return false;
  // The label must equal one in the list; an empty list allows no window.
  return std::find(r.windows.begin(), r.windows.end(), window_label) != r.windows.end();
}

Result<std::vector<std::string>> local_origins(std::string_view asset_scheme, const std::vector<std::string>& schemes,
                                               platform::SchemeForm form) {
  std::vector<std::string> origins{platform::scheme_root(asset_scheme, form)};
  for (const auto& name : schemes) {
    std::string origin = platform::scheme_root(name, form);
    // Roots are compared rather than names, so the asset scheme repeated among `schemes` also
    // fails.
    if (std::find(origins.begin(), origins.end(), origin) != origins.end())
      return error("scheme registered twice: " + name);
    origins.push_back(std::move(origin));
  }
  return origins;
}

PageKind classify_page(std::string_view url, const std::vector<std::string>& local_origins) {
  for (const auto& o : local_origins) {
    // An empty origin is skipped, since it would prefix every address. For a URL shorter than `o`,
    // `substr` returns the shorter text, which never compares equal.
    if (!o.empty() && url.substr(0, o.size()) == o) return PageKind::local;
  }
  return PageKind::remote;
}

}  // namespace shell
