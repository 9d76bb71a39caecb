/*
 * Checks how the updater reads its manifest. read_manifest takes the version from the JSON body,
 * parsed as a semantic version, along with the optional notes and pub_date texts. read_package
 * takes the url and signature from one platform's entry. Errors are matched by substring, and
 * every read_manifest error must begin with "the update manifest".
 */
#include <gtest/gtest.h>

#include "shell/plugins/updater/manifest.hpp"

namespace u = shell::updater;

TEST(Manifest, ReadsVersionTextsAndThisPlatformsPackage) {
  // The test expects to run on 64-bit x86 Linux, and the windows entry in the body must be
  // ignored.
  EXPECT_EQ(u::platform_key(), "linux-x86_64");
  std::string corpo = R"({"version":"0.141.0","notes":"Correções","pub_date":"2026-12-01T10:00:00Z",
    "platforms":{"windows-x86_64":{"url":"https://a/b.exe","signature":"w"},
                 "linux-x86_64":{"url":"https://h.invalid/torvanel","signature":"sig"}}})";
  auto m = u::read_manifest(corpo);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->version, "0.141.0");
  EXPECT_EQ(m->parsed.minor, 141u);
  EXPECT_EQ(m->notes, "Correções");
  EXPECT_EQ(m->pub_date, "2026-12-01T10:00:00Z");
  auto p = u::read_package(corpo, "linux-x86_64");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->url, "https://h.invalid/torvanel");
  EXPECT_EQ(p->signature, "sig");

  // A null notes reads as absent, like the missing pub_date, not as an error. Only a value of
  // another type, such as the number in the cases below, fails.
  auto so_versao = u::read_manifest(R"({"version":"1.0.0","notes":null})");
  ASSERT_TRUE(so_versao);
  EXPECT_FALSE(so_versao->notes);
  EXPECT_FALSE(so_versao->pub_date);
}

TEST(Manifest, SaysWhatFailed) {
  struct Caso {
    const char* corpo;
    const char* erro;
  } versao[] = {
      {"", "not JSON"},
      {"<html>", "not JSON"},
      {"[1]", "not a JSON object"},
      {"{}", "`version` is missing"},
      {R"({"version":141})", "`version` is missing"},
      {R"({"version":"v0.141.0"})", "not a semantic version"},
      {R"({"version":"0.141.0","notes":5})", "`notes` is not a text"},
      {R"({"version":"0.141.0","pub_date":[]})", "`pub_date` is not a text"},
  };
  for (const auto& c : versao) {
    auto r = u::read_manifest(c.corpo);
    ASSERT_FALSE(r) << c.corpo;
    EXPECT_NE(r.error().find(c.erro), std::string::npos) << r.error();
    EXPECT_EQ(r.error().find("the update manifest"), 0u) << r.error();
  }
  // Package cases: the platform entry must be an object holding both url and signature, and the
  // url must use https. The http case also requires the refused url to appear in the message.
  Caso pacote[] = {
      {R"({"version":"0.141.0"})", "`platforms` is missing"},
      {R"({"version":"0.141.0","platforms":{}})", "no entry for linux-x86_64"},
      {R"({"version":"0.141.0","platforms":{"windows-x86_64":{"url":"https://a","signature":"s"}}})",
       "no entry for linux-x86_64"},
      {R"({"version":"0.141.0","platforms":{"linux-x86_64":"https://a"}})", "is not an object"},
      {R"({"version":"0.141.0","platforms":{"linux-x86_64":{"url":"https://a"}}})", "needs a `url`"},
      {R"({"version":"0.141.0","platforms":{"linux-x86_64":{"url":"http://a/t","signature":"s"}}})",
       "not https: http://a/t"},
      {R"({"version":"0.141.0","platforms":{"linux-x86_64":{"url":"file:///t","signature":"s"}}})", "not https"},
  };
  for (const auto& c : pacote) {
    auto r = u::read_package(c.corpo, "linux-x86_64");
    ASSERT_FALSE(r) << c.corpo;
    EXPECT_NE(r.error().find(c.erro), std::string::npos) << r.error();
  }
}
