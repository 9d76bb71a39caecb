// Events: one queue onto the main thread, in emission order, pages first, then listeners inside the
// process; the bridge's listen/unlisten/emit operations through the real core.
#include <gtest/gtest.h>

#include <thread>

#include "fakes.hpp"
#include "shell/core/core.hpp"
#include "shell/core/events.hpp"

namespace {

// Page sink that records each delivery as its view label and the record text parsed as JSON, so
// tests can read the payload, event, handler and id fields.
struct Pages : shell::EventPageSink {
  std::vector<std::pair<std::string, nlohmann::json>> got;
  void deliver_event(const std::string& view, const std::string& rec) override {
    got.emplace_back(view, nlohmann::json::parse(rec));
  }
};

TEST(Events, OrderIsEmissionOrderAcrossThreadsAndTheMainThread) {
  auto hub = std::make_shared<shell::EventHub>();
  auto pages = std::make_shared<Pages>();
  hub->set_page_sink(pages);
  // Page handler "h1" on view "main" for "seq"; every record delivered below carries that handler
  // name.
  hub->listen_page("main", "seq", "h1");
  std::vector<std::string> order;
  // A native listener registered alongside the page one, to show pages and in-process listeners
  // see the same sequence.
  hub->listen("seq", [&](const shell::Event& e) { order.push_back("native:" + e.payload_json); });

  // A worker emits 1, 2; the "main thread" emits 3 while those are still queued; the worker emits 4.
  std::thread t([&] {
    ASSERT_TRUE(hub->emit("seq", "1").ok());
    ASSERT_TRUE(hub->emit("seq", "2").ok());
  });
  t.join();
  // An emit from the test's own thread is queued like a worker's, not delivered inline, so 3 lands
  // after the already queued 1 and 2 and before 4.
  ASSERT_TRUE(hub->emit("seq", "3").ok());
  EXPECT_TRUE(pages->got.empty()) << "an emit on the main thread ran inline";
  std::thread([&] { ASSERT_TRUE(hub->emit("seq", "4").ok()); }).join();
  // Deliveries to pages and to native listeners both happen here, when the main-thread queue is
  // run empty.
  test::drain();

  ASSERT_EQ(pages->got.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pages->got[i].first, "main");
    EXPECT_EQ(pages->got[i].second["payload"], i + 1);
    EXPECT_EQ(pages->got[i].second["event"], "seq");
    EXPECT_EQ(pages->got[i].second["handler"], "h1");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"native:1", "native:2", "native:3", "native:4"}));
}

TEST(Events, ManyThreadsKeepEachThreadsOrder) {
  auto hub = std::make_shared<shell::EventHub>();
  std::vector<int> seen;
  hub->listen("n", [&](const shell::Event& e) { seen.push_back(std::stoi(e.payload_json)); });
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t) {
    ts.emplace_back([&, t] {
      // Each value encodes thread t in the thousands and its step in the remainder, e.g. 2013 is
      // thread 2, step 13.
      for (int i = 0; i < 500; ++i) ASSERT_TRUE(hub->emit("n", std::to_string(t * 1000 + i)).ok());
    });
  }
  for (auto& t : ts) t.join();
  test::drain();
  ASSERT_EQ(seen.size(), 2000u);
  // last[t] holds the previous step seen from thread t; every new step must be strictly larger, so
  // threads may interleave but none has its own events reordered.
  int last[4] = {-1, -1, -1, -1};
  for (int v : seen) {
    EXPECT_GT(v % 1000, last[v / 1000]);
    last[v / 1000] = v % 1000;
  }
}

TEST(Events, NamesPayloadsAndNobodyListening) {
  auto hub = std::make_shared<shell::EventHub>();
  // An emit with nobody listening still reports ok.
  EXPECT_TRUE(hub->emit("jogo-progresso", R"({"feito":1})").ok());  // no listener: success
  const struct {
    const char* name;
    const char* payload;
    bool ok;
  } cases[] = {
      {"a/b:c_d-1", "null", true}, {"", "1", false},  {"tem espaço", "1", false}, {"x'y", "1", false},
      {"ok", "{nao json", false},  {"ok", "", false}, {"ok", "\"texto\"", true},
  };
  // A name such as "a/b:c_d-1" passes while an empty name, a space or a quote is refused; a
  // payload must be JSON text, so an empty string or a broken object fails and a JSON string
  // passes.
  for (const auto& c : cases) EXPECT_EQ(hub->emit(c.name, c.payload).ok(), c.ok) << c.name << " " << c.payload;
  test::drain();
}

TEST(Events, TargetsUnlistenAndReplacedPages) {
  auto hub = std::make_shared<shell::EventHub>();
  auto pages = std::make_shared<Pages>();
  hub->set_page_sink(pages);
  // The id of the "ha" listener is kept to try unlisten with the wrong view, the wrong event and
  // then the right pair.
  const auto a = hub->listen_page("main", "e", "ha");
  hub->listen_page("outra", "e", "hb");
  int natives = 0;
  hub->listen("e", [&](const shell::Event&) { ++natives; });

  // The third argument targets view "outra": only that view's page listener receives the event,
  // and native listeners are skipped.
  ASSERT_TRUE(hub->emit("e", "1", std::string("outra")).ok());
  test::drain();
  ASSERT_EQ(pages->got.size(), 1u);
  EXPECT_EQ(pages->got[0].first, "outra");
  EXPECT_EQ(natives, 0) << "an event to a target reaches only that target's pages";

  // unlisten_page needs the view, the event and the id all to match; on any mismatch it returns
  // false and the listener stays.
  EXPECT_FALSE(hub->unlisten_page("outra", "e", a)) << "another page's listener";
  EXPECT_FALSE(hub->unlisten_page("main", "f", a)) << "another event's listener";
  EXPECT_TRUE(hub->unlisten_page("main", "e", a));
  // drop_page removes all listeners of a view, so with "ha" already gone the count falls to zero.
  hub->drop_page("outra");
  EXPECT_EQ(hub->page_listener_count(), 0u);
  pages->got.clear();
  // An untargeted emit now reaches no page but still reaches the native listener, which brings
  // natives to 1.
  ASSERT_TRUE(hub->emit("e", "2").ok());
  test::drain();
  EXPECT_TRUE(pages->got.empty());
  EXPECT_EQ(natives, 1);
}

// An event belongs to the listeners registered when it is emitted, though its delivery runs later on
// the main thread: a late subscriber gets only what follows its subscription, and a listener removed
// in between gets nothing more.
TEST(Events, ListenersAreThoseOfTheMomentOfEmission) {
  auto hub = std::make_shared<shell::EventHub>();
  auto pages = std::make_shared<Pages>();
  hub->set_page_sink(pages);
  std::vector<std::string> natives;
  hub->listen_page("main", "p", "cedo");
  const auto saindo = hub->listen_page("main", "p", "saindo");
  // Emitted and queued before "tarde" exists; the set of listeners is fixed at emission, not at
  // delivery.
  std::thread([&] { ASSERT_TRUE(hub->emit("p", "1").ok()); }).join();
  hub->listen_page("main", "p", "tarde");
  hub->listen("p", [&](const shell::Event& e) { natives.push_back(e.payload_json); });
  std::thread([&] { ASSERT_TRUE(hub->emit("p", "2").ok()); }).join();
  // Removing "saindo" before the drain drops its pending deliveries of both 1 and 2.
  EXPECT_TRUE(hub->unlisten_page("main", "p", saindo));
  test::drain();

  std::vector<std::string> got;
  for (const auto& [view, rec] : pages->got)
    got.push_back(rec["handler"].get<std::string>() + ":" + rec["payload"].dump());
  // "cedo" gets both payloads, "tarde" only the one emitted after it subscribed, "saindo" none;
  // the native listener, added after 1, sees only 2.
  EXPECT_EQ(got, (std::vector<std::string>{"cedo:1", "cedo:2", "tarde:2"}));
  EXPECT_EQ(natives, (std::vector<std::string>{"2"}));
}

TEST(Events, BridgeOperationsThroughTheCore) {
  shell::Context ctx;
  ctx.config.identifier = "com.example.demo";
  // Each event permission is granted to window "main" on local pages only, so a remote page is
  // refused all four operations.
  for (const char* p : {"event:allow-listen", "event:allow-unlisten", "event:allow-emit", "event:allow-emit-to"}) {
    (void)ctx.grant.add(p, {{"main"}, shell::PageKind::local});
  }
  // A core with no extra parts; its events() hub is the one the bridge's event operations act on.
  auto core = shell::Core::assemble({}, std::move(ctx), {});
  ASSERT_TRUE(core.ok());
  auto pages = std::make_shared<Pages>();
  (*core)->events().set_page_sink(pages);
  const std::string page = "app://localhost/launcher.html";
  // Sends one bridge call through the core and returns its captured answer; listen's answer is
  // read below without a drain.
  auto call = [&](const std::string& cmd, nlohmann::json args, const std::string& url) {
    auto a = std::make_shared<test::Answer>();
    (*core)->call(test::call(cmd, std::move(args), url, a));
    return a;
  };

  auto l = call("plugin:event|listen", {{"event", "jogo-progresso"}, {"handler", "k1"}}, page);
  ASSERT_TRUE(l->ok);
  // The listen answer is the numeric listener id; it appears as each record's "id" and is what
  // unlisten takes as eventId.
  const auto id = l->value.get<std::uint64_t>();
  EXPECT_TRUE(call("plugin:event|emit", {{"event", "jogo-progresso"}, {"payload", {{"feito", 5}}}}, page)->ok);
  // Core::emit with JSON text reaches the same page listener as the bridge's emit did.
  EXPECT_TRUE((*core)->emit("jogo-progresso", R"({"feito":6})").ok());
  test::drain();
  ASSERT_EQ(pages->got.size(), 2u);
  EXPECT_EQ(pages->got[0].second["id"], id);
  EXPECT_EQ(pages->got[0].second["payload"]["feito"], 5);
  EXPECT_EQ(pages->got[1].second["payload"]["feito"], 6);

  // Argument errors name the key and the full command: a missing event, a string where eventId
  // needs an integer, a missing target for emit_to.
  EXPECT_EQ(call("plugin:event|listen", {{"handler", "k"}}, page)->value,
            "invalid args `event` for command `plugin:event|listen`: missing required key");
  EXPECT_EQ(call("plugin:event|unlisten", {{"event", "jogo-progresso"}, {"eventId", "x"}}, page)->value,
            "invalid args `eventId` for command `plugin:event|unlisten`: expected an integer");
  EXPECT_EQ(call("plugin:event|emit_to", {{"event", "e"}}, page)->value,
            "invalid args `target` for command `plugin:event|emit_to`: missing required key");
  // "mau nome" holds a space, which the event name rule refuses.
  EXPECT_FALSE(call("plugin:event|emit", {{"event", "mau nome"}}, page)->ok);
  // A remote page can do nothing at all.
  EXPECT_EQ(call("plugin:event|listen", {{"event", "e"}, {"handler", "k"}}, "http://127.0.0.1:1/")->value,
            "plugin:event|listen not allowed");

  // Unlistening by that id leaves the page with no listener, so the next emit delivers nothing.
  EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "jogo-progresso"}, {"eventId", id}}, page)->ok);
  pages->got.clear();
  EXPECT_TRUE((*core)->emit("jogo-progresso", "{}").ok());
  test::drain();
  EXPECT_TRUE(pages->got.empty());
}

}  // namespace
