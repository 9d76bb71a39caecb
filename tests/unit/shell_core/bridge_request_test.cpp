// Reading a page's request from the bridge: the bounds on size, nesting and text, and the answer that
// a request breaking one still gets when its nonce and call id can be read.
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "shell/core/bridge_request.hpp"
#include "shell/core/router.hpp"

namespace {

using nlohmann::json;

const std::string kHeader = R"({"url":"app://localhost/launcher.html"})";

// What the relay posts for the request text `request`.
std::string posted(const std::string& request) { return kHeader + "\n" + request; }

// The bridge script's framing, with `args` as raw JSON text.
std::string request(const std::string& cmd, const std::string& args) {
  return R"({"n":"abc","id":7,"cmd":")" + cmd + R"(","args":)" + args + "}";
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BridgeRequest, ReadsTheRelayHeaderAndTheRequest) {
  auto r = shell::read_bridge_request(posted(request("jogo_abrir", R"({"api":"h\u00e9\ud83d\ude00","cfg":null})")));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->page_url, "app://localhost/launcher.html");
  EXPECT_EQ(r->nonce, "abc");
  EXPECT_EQ(r->id, 7u);
  EXPECT_EQ(r->command, "jogo_abrir");
  EXPECT_EQ(r->args,
            (json{{"api", "h\xC3\xA9\xF0\x9F\x98\x80"}, {"cfg", nullptr}}));  // a surrogate pair is one character
  EXPECT_FALSE(r->unreadable);

  // No arguments are an empty object; a header that cannot be read leaves the address empty (remote).
  r = shell::read_bridge_request(
      "{\"url\":5}\n"
      R"({"n":"abc","id":1,"cmd":"jogo_estado"})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->page_url, "");
  EXPECT_EQ(r->args, json::object());
  EXPECT_FALSE(r->unreadable);
}

TEST(BridgeRequest, NestingUpToTheBoundIsRead) {
  // The request's object and the arguments' array take two levels.
  auto r = shell::read_bridge_request(posted(request("eco", nested(shell::kMaxBridgeNesting - 1))));
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->unreadable) << *r->unreadable;
  EXPECT_TRUE(r->args.is_array());
}

TEST(BridgeRequest, FaultsAnswerWithTheArgumentError) {
  const std::string deep = nested(200000);
  const struct {
    std::string request;
    const char* error;
  } cases[] = {
      {request("jogo_abrir", nested(shell::kMaxBridgeNesting)),
       "invalid args `args` for command `jogo_abrir`: nested deeper than 64 levels"},
      {request("jogo_abrir", deep), "invalid args `args` for command `jogo_abrir`: nested deeper than 64 levels"},
      {request("jogo_abrir", R"({"cfg":null,"api":)" + deep + "}"),
       "invalid args `api` for command `jogo_abrir`: nested deeper than 64 levels"},
      {request("jogo_abrir", R"({"api":"\ud800","cfg":null})"),
       "invalid args `api` for command `jogo_abrir`: a string holds a lone surrogate"},
      {request("jogo_abrir", R"({"cfg":{"x":"a\udc00b"},"api":"x"})"),
       "invalid args `cfg` for command `jogo_abrir`: a string holds a lone surrogate"},
      {request("jogo_abrir", R"({"api":"\ud800\u0041"})"),
       "invalid args `api` for command `jogo_abrir`: a string holds a lone surrogate"},
      {request("jogo_abrir", R"({"\udbff":1})"),
       "invalid args `args` for command `jogo_abrir`: a string holds a lone surrogate"},
      {request("jogo_abrir", "\"\\ud800\""),
       "invalid args `args` for command `jogo_abrir`: a string holds a lone surrogate"},
      {request("eco", "{\"a\":\"\xFF\"}"), "invalid args `a` for command `eco`: not a JSON text (near byte 44)"},
      {request("eco", "{\"a\":\"\xED\xA0\x80\"}"),
       "invalid args `a` for command `eco`: not a JSON text (near byte 45)"},
      {request("eco", R"({"a":1,})"), "invalid args `args` for command `eco`: not a JSON text (near byte 45)"},
      {R"({"n":"abc","id":7,"cmd":"eco","args":{"a":"tru)",
       "invalid args `a` for command `eco`: not a JSON text (near byte 47)"},
      {request("eco", "{}") + "x", "invalid args for command `eco`: not a JSON text (near byte 41)"},
      {R"({"n":"abc","id":7,"cmd":"\ud800"})", "invalid args for command ``: a string holds a lone surrogate"},
      {R"({"n":"abc","id":7,"args":{}})", "invalid args for command ``: no command name"},
      {request("eco", "\"" + std::string(shell::kMaxBridgeRequest, 'x') + "\""),
       "invalid args for command `eco`: request over the limit of 1048576 bytes"},
  };
  for (const auto& c : cases) {
    auto r = shell::read_bridge_request(posted(c.request));
    ASSERT_TRUE(r) << c.error;
    EXPECT_EQ(r->nonce, "abc");
    EXPECT_EQ(r->id, 7u);
    ASSERT_TRUE(r->unreadable) << c.error;
    EXPECT_EQ(*r->unreadable, c.error);
  }
}

TEST(BridgeRequest, EndlessRequestIsReadOnlyForItsCallId) {
  // Sixteen times the bound of open brackets: only the head of the text is read.
  std::string text = R"({"n":"abc","id":9,"cmd":"eco","args":)" + std::string(16 * shell::kMaxBridgeRequest, '[');
  auto r = shell::read_bridge_request(posted(text));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, 9u);
  EXPECT_EQ(*r->unreadable, "invalid args for command `eco`: request over the limit of 1048576 bytes");
}

TEST(BridgeRequest, MessageOfExactlyTheBoundIsReadWhole) {
  const std::string head = kHeader + "\n" + R"({"n":"abc","id":7,"cmd":"eco","args":")";
  for (std::size_t extra : {0u, 1u}) {
    std::string message = head + std::string(shell::kMaxBridgeRequest + extra - head.size() - 2, 'x') + "\"}";
    auto r = shell::read_bridge_request(message);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->unreadable.has_value(), extra == 1) << message.size();
  }
}

// What the relay posts in place of a message over the bound: the request's head under a header that
// says so. It is read as a request over the bound, the address kept; only the boolean true counts.
TEST(BridgeRequest, HeadOfARequestCutByTheRelayIsOverTheBound) {
  const std::string head = R"({"n":"abc","id":7,"cmd":"jogo_abrir","args":{"api":"xxxx)";
  const struct {
    std::string header;
    const char* url;
    bool over;
  } cases[] = {
      {R"({"url":"app://localhost/launcher.html","over":true})", "app://localhost/launcher.html", true},
      {R"({"over":true})", "", true},
      {R"({"url":"app://localhost/launcher.html","over":1})", "app://localhost/launcher.html", false},
      {R"({"url":"app://localhost/launcher.html","over":"true"})", "app://localhost/launcher.html", false},
  };
  for (const auto& c : cases) {
    auto r = shell::read_bridge_request(c.header + "\n" + head);
    ASSERT_TRUE(r) << c.header;
    EXPECT_EQ(r->page_url, c.url);
    EXPECT_EQ(r->id, 7u);
    EXPECT_EQ(r->command, "jogo_abrir");
    ASSERT_TRUE(r->unreadable);
    EXPECT_EQ(*r->unreadable, c.over ? "invalid args for command `jogo_abrir`: request over the limit of 1048576 bytes"
                                     : "invalid args `api` for command `jogo_abrir`: not a JSON text (near byte 57)")
        << c.header;
  }
}

TEST(BridgeRequest, WithoutNonceAndCallIdNothingIsAnswered) {
  for (const std::string& bad : {
           posted(""), posted("[1]"), posted(R"({"id":7,"cmd":"eco"})"), posted(R"({"n":"abc","id":-7,"cmd":"eco"})"),
           posted(R"({"n":"abc","id":"7","cmd":"eco"})"), posted(R"({"n":1,"id":7,"cmd":"eco"})"),
           posted(R"({"args":)" + nested(200000) + R"(,"n":"abc","id":7,"cmd":"eco"})"),  // the fault comes first
           posted(R"({"n":"\ud800","id":7,"cmd":"eco"})"), request("eco", "{}"),          // no header line
       }) {
    EXPECT_FALSE(shell::read_bridge_request(bad)) << bad.substr(0, 80);
  }
}

// An unreadable request is judged by the grant first: a page that may not make the call hears the
// refusal, one that may hears the argument error, and no handler runs.
TEST(BridgeRequest, RouterAnswersUnreadableCallsAfterTheGrant) {
  shell::Grant grant;
  (void)grant.add("window:allow-center", {{"main"}, shell::PageKind::local});
  shell::Router router(std::move(grant), {"app://localhost/"});
  int ran = 0;
  router.add_operation("window", {"center", "window:allow-center", [&](shell::Invocation& inv) {
                                    ++ran;
                                    inv.responder.resolve(nullptr);
                                  }});
  router.set_command_handler([&](shell::Invocation& inv) {
    ++ran;
    inv.responder.resolve(nullptr);
    return true;
  });
  const struct {
    const char* cmd;
    const char* url;
    std::string error;
  } cases[] = {
      {"jogo_abrir", "app://localhost/launcher.html", "fault"},
      {"jogo_abrir", "http://127.0.0.1:9/x.html", "jogo_abrir not allowed"},
      {"jogo_abrir", "", "jogo_abrir not allowed"},
      {"plugin:window|center", "app://localhost/launcher.html", "fault"},
      {"plugin:window|center", "https://example.test/", "plugin:window|center not allowed"},
  };
  for (const auto& c : cases) {
    auto a = std::make_shared<test::Answer>();
    auto inv = test::call(c.cmd, json::object(), c.url, a);
    inv.unreadable = "fault";
    router.dispatch(std::move(inv));
    ASSERT_TRUE(a->done) << c.cmd << " " << c.url;
    EXPECT_FALSE(a->ok);
    EXPECT_EQ(a->value, c.error) << c.cmd << " " << c.url;
  }
  EXPECT_EQ(ran, 0);
}

}  // namespace
