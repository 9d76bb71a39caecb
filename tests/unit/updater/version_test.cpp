/*
 * Checks shell::updater::parse_version, which returns a value only for strict semantic-version
 * text. Also checks compare, which returns a std::strong_ordering by precedence and ignores build
 * metadata.
 */
#include <gtest/gtest.h>

#include "shell/plugins/updater/version.hpp"

using shell::updater::compare;
using shell::updater::parse_version;

TEST(Versao, LeSoOFormatoEstrito) {
  struct Caso {
    const char* texto;
    bool valido;
  } casos[] = {
      {"0.140.1", true},        {"0.141.0", true},          {"10.20.30", true},
      {"1.0.0-alpha.1", true},  {"1.0.0-0.3.7", true},      {"1.0.0+build.5", true},
      {"1.0.0-rc.1+b-2", true}, {"", false},                {"0.140", false},
      {"0.140.1.2", false},     {"v0.141.0", false},        {" 0.141.0", false},
      {"0.141.0 ", false},      {"01.1.1", false},          {"1.01.1", false},
      {"1.0.0-01", false},      {"1.0.0-", false},          {"1.0.0-a..b", false},
      {"1.0.0+", false},        {"1.0.0-a_b", false},       {"-1.0.0", false},
      {"1.0.x", false},         {"99999999999999999999.0.0", false},
  };
  // Valid cases include numeric pre-release ids without leading zeros and hyphens inside build
  // ids. Invalid ones include leading zeros, empty ids, an underscore, a prefix, spaces and a
  // major too large to fit.
  for (const auto& c : casos) EXPECT_EQ(parse_version(c.texto).has_value(), c.valido) << c.texto;
  auto v = parse_version("0.140.1");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 0u);
  EXPECT_EQ(v->minor, 140u);
  EXPECT_EQ(v->patch, 1u);
}

TEST(Versao, PrecedenciaEmOrdemCrescente) {
  // Each is lower than the next; numbers compare as numbers, not as text.
  const char* ordem[] = {"0.9.9",         "0.10.0",      "0.140.0",      "0.140.1-alpha",
                         "0.140.1-alpha.1", "0.140.1-alpha.beta", "0.140.1-beta.2",
                         "0.140.1-beta.11", "0.140.1-rc.1", "0.140.1",      "0.140.2",
                         "0.141.0",       "1.0.0",       "2.0.0"};
  // Each adjacent pair is checked both ways. 0.9.9 before 0.10.0 and beta.2 before beta.11 show
  // numeric comparison. alpha.1 before alpha.beta puts a numeric id below an alphanumeric one, and
  // rc.1 before its release puts a pre-release below the plain version.
  for (std::size_t i = 0; i + 1 < std::size(ordem); ++i) {
    auto a = parse_version(ordem[i]), b = parse_version(ordem[i + 1]);
    ASSERT_TRUE(a && b) << ordem[i] << " " << ordem[i + 1];
    EXPECT_EQ(compare(*a, *b), std::strong_ordering::less) << ordem[i] << " < " << ordem[i + 1];
    EXPECT_EQ(compare(*b, *a), std::strong_ordering::greater) << ordem[i + 1] << " > " << ordem[i];
  }
  EXPECT_EQ(compare(*parse_version("0.140.1+a"), *parse_version("0.140.1+b")),
            std::strong_ordering::equal);
}
