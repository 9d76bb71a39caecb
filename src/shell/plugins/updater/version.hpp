// Semantic versions (semver 2.0.0): parsing and precedence, as the self-update compares them.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers, empty for a release
  std::string build;             // build metadata; plays no part in precedence
};

// A version in the strict semver form MAJOR.MINOR.PATCH[-PRE][+BUILD]: numbers without leading
// zeros, identifiers of [0-9A-Za-z-], numeric pre-release identifiers without leading zeros.
// Anything else (a "v" prefix, spaces, missing parts) gives nothing.
std::optional<Version> parse_version(std::string_view text);

// Semver precedence: numbers first, a pre-release ranks below its release, identifiers compared
// one by one (numeric ones numerically and below alphanumeric ones), build metadata ignored.
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace shell::updater
