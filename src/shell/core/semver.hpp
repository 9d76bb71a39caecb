// Semantic versions: the program's own version and the one that an update manifest announces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/core/result.hpp"

namespace shell {

// A semantic version (major.minor.patch[-pre][+build]).
struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;    // dot-separated identifiers, empty for a release
  std::string build;  // ignored by comparisons
};
// Parses strictly: no leading zeros in numbers, no empty identifiers, no leading 'v'.
Result<SemVer> parse_semver(std::string_view text);
// Precedence: negative, zero or positive as a is lower, equal or higher than b.
int compare(const SemVer& a, const SemVer& b);

}  // namespace shell
