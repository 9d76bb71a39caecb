#include "shell/plugins/updater/updater.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "shell/core/args.hpp"
#include "shell/core/channel.hpp"
#include "shell/core/config.hpp"
#include "shell/core/platform.hpp"
#include "shell/core/runtime.hpp"
#include "shell/core/trust_roots.hpp"
#include "shell/plugins/updater/install.hpp"
#include "shell/plugins/updater/self_update.hpp"

namespace shell::updater {
namespace {

using nlohmann::json;

std::string version_text(const SemVer& v) {
  std::string s = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre.empty()) s += "-" + v.pre;
  if (!v.build.empty()) s += "+" + v.build;
  return s;
}

// A found update as the pages see it, and the file its download left, if any.
struct Pending {
  Update update;
  std::optional<std::filesystem::path> staged;
  bool busy = false;  // a download or install of this update is running
};

class State {
 public:
  explicit State(UpdaterSettings settings) : updater_(std::move(settings)) {}
  const Updater& updater() const { return updater_; }

  std::uint64_t add(Update u) {
    std::lock_guard<std::mutex> l(m_);
    std::uint64_t rid = ++last_;
    pending_[rid].update = std::move(u);
    return rid;
  }
  // Marks update `rid` busy and gives a copy of it, or the reason it cannot be used now.
  Result<Pending> take(std::uint64_t rid) {
    std::lock_guard<std::mutex> l(m_);
    auto it = pending_.find(rid);
    if (it == pending_.end()) return error("unknown update " + std::to_string(rid));
    if (it->second.busy) return error("this update is already being downloaded or installed");
    it->second.busy = true;
    return it->second;
  }
  // Removes what earlier runs staged beside `executable` and left there, sparing the downloaded
  // files that updates of this run still wait to install. Skipped while a download or install of
  // this run is going on, since the file it writes is not known here yet; the next check or
  // download sweeps. Held under the lock, so that no download starts halfway through.
  void sweep(const std::filesystem::path& executable) {
    std::lock_guard<std::mutex> l(m_);
    std::vector<std::filesystem::path> in_use;
    for (const auto& [rid, p] : pending_) {
      if (p.busy) return;
      if (p.staged) in_use.push_back(*p.staged);
    }
    remove_stale_staged_files(executable, in_use);
  }
  void release(std::uint64_t rid, std::optional<std::filesystem::path> staged) {
    std::lock_guard<std::mutex> l(m_);
    auto it = pending_.find(rid);
    if (it == pending_.end()) return;
    it->second.busy = false;
    it->second.staged = std::move(staged);
  }

 private:
  Updater updater_;
  std::mutex m_;
  std::uint64_t last_ = 0;
  std::map<std::uint64_t, Pending> pending_;
};

json record(std::uint64_t rid, const Update& u) {
  json r = {{"rid", rid},
            {"version", u.version},
            {"currentVersion", u.current_version},
            {"notes", u.notes ? json(*u.notes) : json(nullptr)},
            {"pub_date", u.pub_date ? json(*u.pub_date) : json(nullptr)}};
  return r;
}

// Channel messages, in this order: Started, Progress per chunk, Finished.
DownloadEvents channel_events(const Channel& ch) {
  DownloadEvents ev;
  ev.started = [ch](std::optional<std::uint64_t> length) {
    json data = json::object();
    if (length) data["contentLength"] = *length;
    ch.send({{"event", "Started"}, {"data", data}});
  };
  ev.chunk = [ch](std::size_t n) { ch.send({{"event", "Progress"}, {"data", {{"chunkLength", n}}}}); };
  return ev;
}

void finished(const Channel& ch) { ch.send({{"event", "Finished"}}); }

class UpdaterPlugin : public Plugin {
 public:
  std::string name() const override { return "updater"; }

  Result<void> init(const PluginInit& init) override {
    UpdaterSettings s;
    const json& cfg = init.settings;
    if (cfg.is_object()) {
      auto e = cfg.find("endpoints");
      if (e != cfg.end() && e->is_array() && !e->empty() && e->front().is_string())
        s.endpoint = e->front().get<std::string>();
      auto k = cfg.find("pubkey");
      if (k != cfg.end() && k->is_string()) s.pubkey = k->get<std::string>();
    }
#ifdef TORVANEL_TESTE
    // The test build may be pointed at a test server; the release build reads no variable.
    if (auto t = platform::env_var("TORVANEL_TESTE_UPDATER_ENDPOINT"); t && !t->empty()) s.endpoint = *t;
#endif
    s.current_version = init.package ? version_text(init.package->version) : "";
    s.https.trust_pem = trust_roots();  // the compiled-in text, alive for the whole process
    state_ = std::make_shared<State>(std::move(s));
    return {};
  }

  std::vector<Operation> operations() override {
    auto op = [this](const char* name, void (*run)(const std::shared_ptr<State>&, Invocation&)) {
      return Operation{name, permission_id("updater", name), [st = state_, run](Invocation& inv) { run(st, inv); }};
    };
    return {op("check", &check), op("download", &download), op("install", &install),
            op("download_and_install", &download_and_install)};
  }

 private:
  static void check(const std::shared_ptr<State>& st, Invocation& inv) {
    spawn([st, responder = std::move(inv.responder)]() mutable {
      if (auto exe = current_executable()) st->sweep(*exe);
      auto r = st->updater().check();
      if (!r) return responder.reject(r.take_error());
      if (!r->has_value()) return responder.resolve(nullptr);
      Update u = std::move(**r);
      std::uint64_t rid = st->add(u);
      responder.resolve(record(rid, u));
    });
  }

  // Common to the three operations that take an update: its id, and the channel when asked.
  struct Request {
    std::uint64_t rid = 0;
    std::optional<Channel> channel;
  };
  static Result<Request> request(const Invocation& inv, bool with_channel) {
    auto rid = arg_int(inv, "rid");
    if (!rid) return error(rid.take_error());
    if (*rid < 0) return error(invalid_arg(inv.command, "rid", "expected an update id"));
    Request r{static_cast<std::uint64_t>(*rid), std::nullopt};
    if (with_channel) {
      auto ch = channel_arg(inv, "onEvent");
      if (!ch) return error(ch.take_error());
      r.channel = std::move(*ch);
    }
    return r;
  }

  // What a download leaves for the rest of its operation: the update (marked busy), the running
  // executable and the downloaded file beside it, with "Finished" sent.
  struct Downloaded {
    Pending pending;
    std::filesystem::path exe, staged;
  };
  static Result<Downloaded> download_for(const std::shared_ptr<State>& st, const Request& req) {
    auto exe = current_executable();
    if (!exe) return error(exe.take_error());
    st->sweep(*exe);
    auto p = st->take(req.rid);
    if (!p) return error(p.take_error());
    auto staged = st->updater().download(p->update, channel_events(*req.channel), *exe);
    if (!staged) {
      st->release(req.rid, p->staged);
      return error(staged.take_error());
    }
    finished(*req.channel);
    return Downloaded{std::move(*p), std::move(*exe), std::move(*staged)};
  }

  static void download(const std::shared_ptr<State>& st, Invocation& inv) {
    auto req = request(inv, true);
    if (!req) return inv.responder.reject(req.take_error());
    spawn([st, req = std::move(*req), responder = std::move(inv.responder)]() mutable {
      auto d = download_for(st, req);
      if (!d) return responder.reject(d.take_error());
      // A newer download replaces an older one that was never installed.
      if (d->pending.staged) {
        std::error_code ignored;
        std::filesystem::remove(*d->pending.staged, ignored);
      }
      st->release(req.rid, d->staged);
      responder.resolve(nullptr);
    });
  }

  static void install(const std::shared_ptr<State>& st, Invocation& inv) {
    auto req = request(inv, false);
    if (!req) return inv.responder.reject(req.take_error());
    spawn([st, rid = req->rid, responder = std::move(inv.responder)]() mutable {
      auto p = st->take(rid);
      if (!p) return responder.reject(p.take_error());
      if (!p->staged) {
        st->release(rid, std::nullopt);
        return responder.reject("this update has not been downloaded");
      }
      auto exe = current_executable();
      auto r = exe ? st->updater().install(p->update, *p->staged, *exe) : Result<void>(error(exe.error()));
      // The staged file is gone either way: installed, or removed by the failed install.
      st->release(rid, exe ? std::nullopt : p->staged);
      if (!r) return responder.reject(r.take_error());
      responder.resolve(nullptr);
    });
  }

  static void download_and_install(const std::shared_ptr<State>& st, Invocation& inv) {
    auto req = request(inv, true);
    if (!req) return inv.responder.reject(req.take_error());
    spawn([st, req = std::move(*req), responder = std::move(inv.responder)]() mutable {
      auto d = download_for(st, req);
      if (!d) return responder.reject(d.take_error());
      auto r = st->updater().install(d->pending.update, d->staged, d->exe);
      st->release(req.rid, d->pending.staged);
      if (!r) return responder.reject(r.take_error());
      responder.resolve(nullptr);
    });
  }

  std::shared_ptr<State> state_;
};

}  // namespace
}  // namespace shell::updater

namespace shell::plugins {

std::unique_ptr<Plugin> updater_plugin() { return std::make_unique<updater::UpdaterPlugin>(); }

}  // namespace shell::plugins
