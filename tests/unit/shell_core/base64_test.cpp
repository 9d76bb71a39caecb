// Strict standard base64: only the canonical text of the bytes decodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/core/base64.hpp"

namespace {

TEST(StrictBase64, OnlyTheCanonicalText) {
  struct Case {
    std::string text;
    std::size_t bytes;
    bool ok;
  };
  // decode_into succeeds only for a canonical text that decodes to exactly the buffer's size. AB==
  // and AAB= leave nonzero unused bits, and a correct text with a buffer of the wrong size fails.
  const Case cases[] = {
      {"AAAA", 3, true},
      {"AA==", 1, true},
      {"AAA=", 2, true},
      {"+/+/", 3, true},
      {"AA", 1, false},
      {"AA=", 1, false},
      {"AA===", 1, false},
      {"AAA", 2, false},
      {"AB==", 1, false},
      {"AAB=", 2, false},
      {"-_-_", 3, false},
      {"AA=A", 2, false},
      {"A A=", 2, false},
      {"AAAA", 2, false},
      {"AAAA", 4, false},
      {"AAAAAA==", 3, false},
      {"", 0, true},
      {"AA==", 0, false},
      {std::string("AA\0=", 4), 2, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out(c.bytes);
    EXPECT_EQ(shell::base64_decode_into(c.text, out), c.ok) << '"' << c.text << "\" " << c.bytes;
    // Whatever the length: the same texts decode, to that many bytes.
    const auto any = shell::base64_decode(c.text);
    if (c.ok) {
      ASSERT_TRUE(any) << '"' << c.text << '"';
      EXPECT_EQ(any->size(), c.bytes) << '"' << c.text << '"';
    } else if (any) {
      EXPECT_NE(any->size(), c.bytes) << '"' << c.text << '"';
    }
  }
  // Trailing whitespace, line breaks and the URL-safe alphabet are all rejected.
  for (const char* text :
       {"AA", "AA=", "AA===", "AB==", "-_-_", "AA=A", "A A=", "QUJD\n", "AAAA    ", "AA==\r\n\r\n"}) {
    EXPECT_FALSE(shell::base64_decode(text)) << '"' << text << '"';
  }
  // These bytes produce both + and / and two padding characters.
  const std::vector<std::uint8_t> b = {0xfb, 0xff, 0x00, 0x10};
  EXPECT_EQ(shell::base64_encode(b), "+/8AEA==");
  EXPECT_EQ(shell::base64_encode({}), "");
  std::vector<std::uint8_t> d(4);
  ASSERT_TRUE(shell::base64_decode_into("+/8AEA==", d));
  EXPECT_EQ(d, b);
  EXPECT_EQ(shell::base64_decode("+/8AEA=="), std::string("\xfb\xff\x00\x10", 4));
}

}  // namespace
