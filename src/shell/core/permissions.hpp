// The permission grant of a window: which shell operations its pages may call.
//
// Design: a grant maps a permission identifier (plugin.hpp: "<plugin>:allow-<operation>") to one rule:
// the window labels it applies to (exact labels, no wildcards) and the kind of page allowed to call
// (local or remote). Each window has exactly one web view, so the window's label names both. A page is local when its
// address lies below one of the local origins: the root of the shell's asset scheme or of a registered
// private scheme, in the platform's form (platform.hpp). The router (router.hpp) applies the grant
// before any handler runs.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/platform.hpp"
#include "shell/core/result.hpp"

namespace shell {

enum class PageKind { local, remote };

struct PermissionRule {
  std::vector<std::string> windows;  // window labels matched exactly
  PageKind pages = PageKind::local;  // local: only local pages; remote: any page
};

class Grant {
 public:
  // Adds `permission` with `rule`; a second rule for the same permission is refused (false).
  bool add(std::string permission, PermissionRule rule);
  // True when the grant holds `permission` for this window label and page kind.
  bool allows(std::string_view permission, std::string_view window_label, PageKind page) const;
  const std::map<std::string, PermissionRule, std::less<>>& rules() const { return rules_; }

 private:
  std::map<std::string, PermissionRule, std::less<>> rules_;
};

// The local origins of a shell whose embedded assets are on `asset_scheme` and whose private schemes
// are `schemes`: the root of each in `form` (platform::scheme_root), the asset scheme's first. Fails
// with "scheme registered twice: <name>" on a name given twice, the asset scheme's included.
Result<std::vector<std::string>> local_origins(std::string_view asset_scheme, const std::vector<std::string>& schemes,
                                               platform::SchemeForm form);

// Classifies a page address: local when it begins with one of `local_origins` (each a scheme's root,
// ending in "/"), remote otherwise. The comparison is exact: a different host, a port, user
// information or another scheme make the page remote.
PageKind classify_page(std::string_view url, const std::vector<std::string>& local_origins);

}  // namespace shell
