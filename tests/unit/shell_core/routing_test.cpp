// The router's decisions: page kind, grant, plugin operations, program commands, refusals and
// argument errors.
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "shell/core/args.hpp"
#include "shell/core/channel.hpp"
#include "shell/core/core.hpp"
#include "shell/core/router.hpp"
#include "shell/core/state.hpp"

namespace {

using shell::PageKind;

// Local only where the URL begins with one of the origins, scheme case included: a longer host, a
// port, user info, a missing trailing slash, an upper-case scheme or an origin inside an http path
// all give remote, as do empty and unrelated URLs.
TEST(PageKind, LocalOnlyBelowRegisteredOriginsOnLocalhost) {
  const std::vector<std::string> origins{"app://localhost/", "jogo://localhost/"};
  const struct {
    const char* url;
    PageKind kind;
  } cases[] = {
      {"app://localhost/launcher.html", PageKind::local},
      {"app://localhost/", PageKind::local},
      {"jogo://localhost/index.html?token=ab", PageKind::local},
      {"app://localhost.evil.test/launcher.html", PageKind::remote},
      {"app://localhost:8080/launcher.html", PageKind::remote},
      {"app://user@localhost/launcher.html", PageKind::remote},
      {"app://localhost", PageKind::remote},
      {"APP://localhost/launcher.html", PageKind::remote},
      {"http://jogo.localhost/index.html", PageKind::remote},
      {"http://127.0.0.1:8000/app://localhost/", PageKind::remote},
      {"file:///tmp/launcher.html", PageKind::remote},
      {"about:blank", PageKind::remote},
      {"", PageKind::remote},
      {"other://localhost/x", PageKind::remote},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::classify_page(c.url, origins), c.kind) << c.url;
}

TEST(LocalOrigins, TheAssetSchemeThenEachSchemeInTheFormGiven) {
  using shell::platform::SchemeForm;
  auto own = shell::local_origins("app", {"jogo", "extra"}, SchemeForm::own);
  ASSERT_TRUE(own.ok()) << own.error();
  EXPECT_EQ(*own, (std::vector<std::string>{"app://localhost/", "jogo://localhost/", "extra://localhost/"}));
  auto http = shell::local_origins("app", {"jogo"}, SchemeForm::http);
  ASSERT_TRUE(http.ok()) << http.error();
  EXPECT_EQ(*http, (std::vector<std::string>{"http://app.localhost/", "http://jogo.localhost/"}));
  // A repeated scheme, or an extra one equal to the asset scheme, fails with an error naming it;
  // twice.back() is that name in both cases.
  for (const std::vector<std::string>& twice : {std::vector<std::string>{"jogo", "jogo"}, {"app"}}) {
    auto r = shell::local_origins("app", twice, SchemeForm::http);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "scheme registered twice: " + twice.back());
  }
}

TEST(Grant, RuleMatchesWindowLabelExactlyAndPageKind) {
  shell::Grant g;
  ASSERT_TRUE(g.add("window:allow-center", {{"main"}, PageKind::local}));
  // add returns false for a second rule under the same permission, and the first rule stays in
  // force for main on local pages.
  EXPECT_FALSE(g.add("window:allow-center", {{"other"}, PageKind::remote}));
  EXPECT_TRUE(g.allows("window:allow-center", "main", PageKind::local));
  EXPECT_FALSE(g.allows("window:allow-center", "main", PageKind::remote));
  // Window labels match whole: neither "main2" nor the prefix "mai" passes.
  EXPECT_FALSE(g.allows("window:allow-center", "main2", PageKind::local));
  EXPECT_FALSE(g.allows("window:allow-center", "mai", PageKind::local));
  EXPECT_FALSE(g.allows("window:allow-close", "main", PageKind::local));
}

TEST(Names, PermissionAndCommandNames) {
  // permission_id joins plugin and operation with ":allow-" and turns underscores into hyphens
  // ("download_and_install" becomes "download-and-install"); plugin_command keeps the underscores
  // in "plugin:window|set_size".
  EXPECT_EQ(shell::permission_id("updater", "download_and_install"), "updater:allow-download-and-install");
  EXPECT_EQ(shell::plugin_command("window", "set_size"), "plugin:window|set_size");
}

// A router with one granted and one ungranted operation, and a command handler that takes "eco".
struct RouterFixture : ::testing::Test {
  // Only allow-center is granted, to window "main" on local pages; minimize is registered without
  // a grant, so its handler must never run.
  RouterFixture() : router(make_grant(), {"app://localhost/", "jogo://localhost/"}) {
    router.add_operation("window", {"center", "window:allow-center", [this](shell::Invocation& inv) {
                                      ++centred;
                                      inv.responder.resolve(nullptr);
                                    }});
    router.add_operation("window", {"minimize", "window:allow-minimize", [this](shell::Invocation& inv) {
                                      ++minimized;
                                      inv.responder.resolve(nullptr);
                                    }});
    // The handler returns false for any command but "eco", which the router reports as not found;
    // "eco" answers with its own arguments.
    router.set_command_handler([this](shell::Invocation& inv) {
      if (inv.command != "eco") return false;
      ++commands;
      inv.responder.resolve(inv.args);
      return true;
    });
  }
  static shell::Grant make_grant() {
    shell::Grant g;
    (void)g.add("window:allow-center", {{"main"}, PageKind::local});
    return g;
  }
  // Dispatches one call and returns its answer; callers check done right after, so these handlers
  // answer inline.
  std::shared_ptr<test::Answer> run(const std::string& cmd, const std::string& url, const std::string& window = "main",
                                    nlohmann::json args = nlohmann::json::object()) {
    auto a = std::make_shared<test::Answer>();
    router.dispatch(test::call(cmd, std::move(args), url, a, window));
    return a;
  }
  shell::Router router;
  int centred = 0, minimized = 0, commands = 0;
};

// A remote page is refused everything, even unknown commands; on a local page a plugin operation
// also needs a grant for the window, and an unregistered one is "not allowed", while a program
// command such as "eco" runs from any window and an unknown one is "not found".
TEST_F(RouterFixture, DecisionTable) {
  const struct {
    const char* cmd;
    const char* url;
    const char* window;
    bool ok;
    const char* error;
  } cases[] = {
      {"plugin:window|center", "app://localhost/launcher.html", "main", true, ""},
      {"plugin:window|center", "jogo://localhost/index.html", "main", true, ""},
      {"plugin:window|center", "http://127.0.0.1:9/x.html", "main", false, "plugin:window|center not allowed"},
      {"plugin:window|center", "app://localhost/launcher.html", "other", false, "plugin:window|center not allowed"},
      {"plugin:window|minimize", "app://localhost/launcher.html", "main", false, "plugin:window|minimize not allowed"},
      {"plugin:window|nada", "app://localhost/launcher.html", "main", false, "plugin:window|nada not allowed"},
      {"plugin:window|nada", "http://127.0.0.1:9/", "main", false, "plugin:window|nada not allowed"},
      {"eco", "app://localhost/launcher.html", "main", true, ""},
      {"eco", "jogo://localhost/index.html", "other", true, ""},
      {"eco", "http://127.0.0.1:9/x.html", "main", false, "eco not allowed"},
      {"desconhecido", "app://localhost/launcher.html", "main", false, "command desconhecido not found"},
      {"desconhecido", "https://example.test/", "main", false, "desconhecido not allowed"},
  };
  for (const auto& c : cases) {
    auto a = run(c.cmd, c.url, c.window);
    ASSERT_TRUE(a->done) << c.cmd << " " << c.url;
    EXPECT_EQ(a->ok, c.ok) << c.cmd << " " << c.url << " " << c.window;
    if (!c.ok) {
      EXPECT_EQ(a->value, c.error) << c.cmd << " " << c.url;
    }
  }
  // Only the allowed calls reached a handler; the refused minimise never ran.
  EXPECT_EQ(centred, 2);
  EXPECT_EQ(minimized, 0);
  // commands counts the two eco calls only; "desconhecido" reached the handler on a local page but
  // it returned false, so it is not counted.
  EXPECT_EQ(commands, 2);
}

TEST_F(RouterFixture, CommandGetsItsArgumentsAndCaller) {
  auto a = run("eco", "app://localhost/launcher.html", "main", {{"x", 1}});
  EXPECT_TRUE(a->ok);
  EXPECT_EQ(a->value, (nlohmann::json{{"x", 1}}));
  // Arguments that are not an object reach the handler as an empty object.
  a = run("eco", "app://localhost/launcher.html", "main", nullptr);
  EXPECT_EQ(a->value, nlohmann::json::object());
}

TEST(Arguments, ErrorsNameArgumentAndCommand) {
  shell::Invocation inv;
  inv.command = "plugin:window|set_size";
  // Each getter checks the value's type: "wide" is not a number, null counts as missing, 2.5 is
  // not an integer, and 540 is not a bool.
  inv.args = {{"width", "wide"}, {"height", 540}, {"on", true}, {"none", nullptr}, {"f", 2.5}};
  EXPECT_EQ(shell::arg_number(inv, "width").error(),
            "invalid args `width` for command `plugin:window|set_size`: expected a number");
  EXPECT_EQ(shell::arg_int(inv, "depth").error(),
            "invalid args `depth` for command `plugin:window|set_size`: missing required key");
  EXPECT_EQ(shell::arg_string(inv, "none").error(),
            "invalid args `none` for command `plugin:window|set_size`: missing required key");
  EXPECT_EQ(shell::arg_int(inv, "f").error(),
            "invalid args `f` for command `plugin:window|set_size`: expected an integer");
  EXPECT_EQ(*shell::arg_int(inv, "height"), 540);
  EXPECT_TRUE(*shell::arg_bool(inv, "on"));
  // arg_bool rejects the integer 540 rather than reading it as true.
  EXPECT_FALSE(shell::arg_bool(inv, "height").ok());
}

TEST(State, MissingStateIsAnErrorNamingIt) {
  struct Registrado {
    int v = 7;
  };
  shell::StateStore s;
  EXPECT_TRUE(s.manage(std::make_shared<Registrado>()));
  // manage holds one value per type: a second Registrado is refused.
  EXPECT_FALSE(s.manage(std::make_shared<Registrado>()));
  EXPECT_EQ((*s.get<Registrado>())->v, 7);
  auto missing = s.get<std::string>();
  ASSERT_FALSE(missing.ok());
  // The error names the missing type; only the part up to "std::" is checked.
  EXPECT_NE(missing.error().find("state not managed: std::"), std::string::npos) << missing.error();
}

// A plugin whose init reads its settings and whose operation reports over a channel.
struct Recording : shell::ChannelSink {
  // Records each channel message as "<channel id>:<message text>".
  std::vector<std::string> seen;
  void deliver_channel(std::uint64_t id, const std::string& m) override {
    seen.push_back(std::to_string(id) + ":" + m);
  }
};

// Plugin "demo": init needs an object of settings and reads n into limit; its one operation, run,
// sends limit messages over the channel in argument onEvent, then answers "fim" through the main
// queue.
struct Progresso : shell::Plugin {
  std::string name() const override { return "demo"; }
  shell::Result<void> init(const shell::PluginInit& i) override {
    // A null settings value, as demo_context(nullptr) gives, fails here.
    if (!i.settings.is_object()) return shell::error("no settings");
    // A missing n reads as 0, so run would send no messages.
    limit = i.settings.value("n", 0);
    return {};
  }
  std::vector<shell::Operation> operations() override {
    return {{"run", shell::permission_id("demo", "run"), [this](shell::Invocation& inv) {
               auto ch = shell::channel_arg(inv, "onEvent");
               // A non-channel argument rejects the call with channel_arg's error passed on
               // unchanged, as the last test's text shows.
               if (!ch) return inv.responder.reject(ch.take_error());
               for (int k = 0; k < limit; ++k) ch->send({{"k", k}});
               // Answered from a worker-like context after the messages: it must arrive last.
               shell::post_to_main([r = inv.responder]() mutable { r.resolve("fim"); });
             }}};
  }
  int limit = 0;
};

// Settings for "demo" are set only when not null, and run is granted to window "main" on local
// pages.
shell::Context demo_context(nlohmann::json settings) {
  shell::Context c;
  c.config.identifier = "com.example.demo";
  if (!settings.is_null()) c.config.plugins["demo"] = std::move(settings);
  (void)c.grant.add("demo:allow-run", {{"main"}, PageKind::local});
  return c;
}

TEST(Plugins, InitFailureFailsTheBuildWithItsText) {
  shell::BuildParts parts;
  parts.plugins.push_back(std::make_unique<Progresso>());
  auto core = shell::Core::assemble(std::move(parts), demo_context(nullptr), {});
  ASSERT_FALSE(core.ok());
  // assemble stops on the plugin's init error and prefixes its text with "plugin demo: ".
  EXPECT_EQ(core.error(), "plugin demo: no settings");
}

TEST(Plugins, SchemeTwiceOrOnTheAssetSchemeFailsTheBuild) {
  for (const char* name : {"app", "jogo"}) {
    shell::BuildParts parts;
    // "jogo" is registered first; the second entry either repeats it or is "app", and each way
    // assembly fails.
    parts.schemes.push_back({"jogo", nullptr});
    if (std::string(name) == "jogo")
      parts.schemes.push_back({"jogo", nullptr});
    else
      parts.schemes.push_back({"app", nullptr});
    auto core = shell::Core::assemble(std::move(parts), demo_context(nullptr), {});
    EXPECT_FALSE(core.ok()) << name;
  }
}

TEST(Plugins, ChannelMessagesArriveInOrderBeforeTheAnswer) {
  shell::BuildParts parts;
  parts.plugins.push_back(std::make_unique<Progresso>());
  auto core = shell::Core::assemble(std::move(parts), demo_context({{"n", 3}}), {});
  ASSERT_TRUE(core.ok()) << core.error();
  auto sink = std::make_shared<Recording>();
  auto a = std::make_shared<test::Answer>();
  // {"__canal__": 9} makes onEvent channel 9; that id prefixes each message the sink records.
  auto inv = test::call("plugin:demo|run", {{"onEvent", {{"__canal__", 9}}}}, "app://localhost/launcher.html", a);
  inv.channels = sink;
  // The responder is replaced so the answer lands in the same list as the channel messages, which
  // shows their relative order.
  inv.responder = shell::Responder([a, sink](bool ok, nlohmann::json v) {
    sink->seen.push_back("answer:" + v.dump());
    a->done = true;
    a->ok = ok;
  });
  (*core)->call(std::move(inv));
  EXPECT_TRUE(sink->seen.empty());  // nothing runs inline
  test::drain();
  // Three messages, k 0 to 2 from n of 3, arrive in order, and only then the answer posted to the
  // main queue.
  EXPECT_EQ(sink->seen, (std::vector<std::string>{"9:{\"k\":0}", "9:{\"k\":1}", "9:{\"k\":2}", "answer:\"fim\""}));

  // Not a channel: an argument error naming it.
  auto b = std::make_shared<test::Answer>();
  auto bad = test::call("plugin:demo|run", {{"onEvent", 5}}, "app://localhost/launcher.html", b);
  bad.channels = sink;
  (*core)->call(std::move(bad));
  // A plain number for onEvent is not a channel, so run rejects with the argument error before
  // sending anything.
  EXPECT_EQ(b->value, "invalid args `onEvent` for command `plugin:demo|run`: expected a channel");
}

}  // namespace
