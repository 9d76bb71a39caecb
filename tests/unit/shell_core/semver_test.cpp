/*
 * Checks that shell::parse_semver accepts only the strict major.minor.patch form, with optional
 * pre-release and build parts. It also checks that shell::compare orders the parsed versions by
 * semantic-version precedence and ignores build metadata.
 */
#include <gtest/gtest.h>

#include "shell/core/semver.hpp"

namespace {

TEST(SemVer, ParsesStrictly) {
  auto v = shell::parse_semver("0.140.1");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->major, 0u);
  EXPECT_EQ(v->minor, 140u);
  EXPECT_EQ(v->patch, 1u);
  auto p = shell::parse_semver("1.2.3-rc.1+build.5");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->pre, "rc.1");
  EXPECT_EQ(p->build, "build.5");
  // Each rejected text breaks one rule: there must be exactly three numeric parts, with no leading
  // zeros in numbers or numeric pre-release ids. Empty ids, a prefix, surrounding spaces and a
  // major too large to fit are refused.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "v1.2.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b",
                          "1.2.3+", "1.2.x", " 1.2.3", "1.2.3 ", "-1.2.3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(shell::parse_semver(bad).ok()) << bad;
  }
}

TEST(SemVer, Precedence) {
  // Each is lower than the next.
  const char* order[] = {"0.9.9",        "0.140.0",        "0.140.1-alpha",   "0.140.1-alpha.1", "0.140.1-alpha.beta",
                         "0.140.1-beta", "0.140.1-beta.2", "0.140.1-beta.11", "0.140.1-rc.1",    "0.140.1",
                         "0.141.0",      "1.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    auto a = *shell::parse_semver(order[i]);
    auto b = *shell::parse_semver(order[i + 1]);
    EXPECT_LT(shell::compare(a, b), 0) << order[i] << " < " << order[i + 1];
    EXPECT_GT(shell::compare(b, a), 0) << order[i + 1] << " > " << order[i];
  }
  EXPECT_EQ(shell::compare(*shell::parse_semver("1.0.0+a"), *shell::parse_semver("1.0.0+b")), 0);
}

}  // namespace
