// The plugin "updater" as pages reach it: its four operations with their permissions, answers and
// progress channel, in the test build (which trusts the fixtures' test root) against nginx.
// Installing replaces the running executable, so those cases run in a copy of this test program
// that the test starts (the "child"), and the test then looks at what the copy left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "apoio/arquivos_pasta.hpp"
#include "apoio/updater_teste.hpp"
#include "integration/updater/servidores.hpp"
#include "shell/core/args.hpp"
#include "shell/core/channel.hpp"
#include "shell/core/config.hpp"
#include "shell/core/main_queue.hpp"
#include "shell/plugins/updater/updater.hpp"

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kFonte = TORVANEL_FONTE;

class App : public shell::AppHandle {
 public:
  const std::string& identifier() const override { return id_; }
  shell::Result<fs::path> app_local_data_dir() const override { return fs::temp_directory_path(); }
  shell::Result<void> emit(std::string_view, const std::string&) override { return {}; }
  const shell::StateStore& state() const override { return state_; }

 private:
  std::string id_ = "com.halvenmoor.torvanel";
  shell::StateStore state_;
};

// Records what reaches the page, in order: channel messages and the answer.
struct Pagina : shell::ChannelSink {
  std::mutex m;
  std::vector<json> recebido;
  void deliver_channel(std::uint64_t id, const std::string& text) override {
    std::lock_guard<std::mutex> l(m);
    recebido.push_back({{"canal", id}, {"msg", json::parse(text)}});
  }
};

struct Resposta {
  bool ok = false;
  json valor;
};

// The plugin as the shell builds it, with its operations by name.
struct Plugin {
  std::unique_ptr<shell::Plugin> p = shell::plugins::updater_plugin();
  std::map<std::string, shell::Operation> ops;
  std::shared_ptr<Pagina> pagina = std::make_shared<Pagina>();

  explicit Plugin(const std::string& endpoint) {
    shell::PackageInfo pkg;
    pkg.name = "TORVANEL";
    pkg.version = *shell::parse_semver("0.140.1");
    json cfg = {{"endpoints", {endpoint}}, {"pubkey", teste::pubkey_dev()}, {"windows", {{"installMode", "passive"}}}};
    auto r = p->init({std::make_shared<App>(), cfg, &pkg});
    EXPECT_TRUE(r) << r.error();
    for (auto& op : p->operations()) ops.emplace(op.name, op);
  }

  // An answer still to come, filled in on the main thread.
  struct Chamada {
    std::mutex m;
    std::optional<Resposta> resposta;
  };

  // Calls `op` as a page would and runs the main-thread queue until the answer has come.
  Resposta chamar(const std::string& op, json args) { return esperar(*iniciar(op, std::move(args)), op); }

  // Calls `op` as a page would; the answer comes through the main-thread queue.
  std::shared_ptr<Chamada> iniciar(const std::string& op, json args) {
    auto c = std::make_shared<Chamada>();
    shell::Invocation inv;
    inv.command = shell::plugin_command("updater", op);
    inv.args = std::move(args);
    inv.window_label = "main";
    inv.channels = pagina;
    // The backend hands answers to the page through the main-thread queue, after the messages.
    inv.responder = shell::Responder([c](bool ok, json v) {
      shell::post_to_main([c, ok, v] {
        std::lock_guard<std::mutex> l(c->m);
        c->resposta = Resposta{ok, v};
      });
    });
    shell::set_main_queue_waker([] {});
    ops.at(op).handler(inv);
    return c;
  }

  // Runs the main-thread queue until `pronto` holds, for at most 60 s.
  bool rodar_ate(const std::function<bool()>& pronto) {
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limite) {
      shell::run_main_queue();
      if (pronto()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  Resposta esperar(Chamada& c, const std::string& op) {
    auto pronta = [&c] {
      std::lock_guard<std::mutex> l(c.m);
      return c.resposta.has_value();
    };
    if (rodar_ate(pronta)) return *c.resposta;
    ADD_FAILURE() << op << " não respondeu";
    return {};
  }
};

}  // namespace

class UpdaterPlugin : public ::testing::Test {
 protected:
  static inline fs::path base_, www_;
  static inline std::unique_ptr<teste::ServidoresAtualizacao> servidor_;

  static void SetUpTestSuite() {
    std::string modelo = (fs::temp_directory_path() / "torvanel-plugin-XXXXXX").string();
    base_ = ::mkdtemp(modelo.data());
    www_ = base_ / "www";
    fs::create_directories(www_);
    // /lento/ serves the same files slowly: a download that lasts for seconds.
    servidor_ = std::make_unique<teste::ServidoresAtualizacao>(
        www_, "location /lento/ { alias " + www_.string() + "/; limit_rate 100k; }");
    const auto& s = *servidor_;
    teste::escrever(www_ / "pacote", teste::programa("0.141.0", 300 * 1024));
    teste::sh((kFonte / "tools/updater/publicar").string() + " " + (www_ / "pacote").string() + " 0.141.0 " +
              s.https("pacote") + " " + (kFonte / "tests/fixtures/chaves/updater.key").string() + " 'Correções' " +
              www_.string() + " </dev/null >/dev/null");
    std::string manifesto = teste::ler(www_ / "latest.json");
    auto com = [&](const std::string& nome, const std::string& de, const std::string& para) {
      std::string m = manifesto;
      m.replace(m.find(de), de.size(), para);
      teste::escrever(www_ / nome, m);
    };
    com("igual.json", "\"0.141.0\"", "\"0.140.1\"");
    com("windows.json", "linux-x86_64", "windows-x86_64");
    std::string mudado = teste::programa("0.141.0", 300 * 1024);
    mudado[mudado.size() - 10] = '!';
    teste::escrever(www_ / "pacote-mudado", mudado);
    com("mudado.json", s.https("pacote"), s.https("pacote-mudado"));
    com("lento.json", s.https("pacote"), s.https("lento/pacote"));
  }

  static void TearDownTestSuite() {
    servidor_.reset();
    std::error_code ec;
    fs::remove_all(base_, ec);
  }

  // Runs this program's child test from a copy in a fresh folder, in `modo`; gives the folder
  // and what the child reports.
  static std::pair<fs::path, json> filho(const std::string& modo, const std::string& manifesto) {
    fs::path pasta = base_ / ("filho-" + modo);
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    fs::copy_file("/proc/self/exe", pasta / "torvanel");
    fs::permissions(pasta / "torvanel", fs::perms(0755));
    // What an earlier download that was stopped half-way left; the plugin clears it.
    teste::escrever(pasta / ".torvanel.0123456789abcdef.update", "parou no meio");
    std::string saida = (base_ / ("saida-" + modo + ".json")).string();
    std::string exe = (pasta / "torvanel").string();
    std::vector<std::string> args = {exe, "--gtest_filter=UpdaterPluginChild.Child"};
    std::vector<std::string> env = {"TORVANEL_TESTE_UPDATER_ENDPOINT=" + servidor_->https(manifesto),
                                    "TORVANEL_TESTE_FILHO=" + modo, "TORVANEL_TESTE_SAIDA=" + saida,
                                    "PATH=/usr/bin:/bin"};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    // Its output goes to a log: the parent's own output must only show the parent's results.
    std::string log = (base_ / ("filho-" + modo + ".log")).string();
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    pid_t pid;
    EXPECT_EQ(posix_spawn(&pid, exe.c_str(), &acoes, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&acoes);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << modo << ": " << st << "\n" << teste::ler(log);
    json r = json::parse(teste::ler(saida), nullptr, false);
    return {pasta, r};
  }
};

TEST_F(UpdaterPlugin, FourOperationsWithTheirPermissions) {
  Plugin p(servidor_->https("latest.json"));
  EXPECT_EQ(p.p->name(), "updater");
  std::map<std::string, std::string> esperado = {{"check", "updater:allow-check"},
                                                 {"download", "updater:allow-download"},
                                                 {"install", "updater:allow-install"},
                                                 {"download_and_install", "updater:allow-download-and-install"}};
  std::map<std::string, std::string> visto;
  for (auto& [nome, op] : p.ops) visto[nome] = op.permission;
  EXPECT_EQ(visto, esperado);
}

TEST_F(UpdaterPlugin, CheckGivesNullOrTheRecord) {
  const auto& s = *servidor_;
  auto igual = Plugin(s.https("igual.json")).chamar("check", json::object());
  EXPECT_TRUE(igual.ok);
  EXPECT_TRUE(igual.valor.is_null()) << igual.valor;

  Plugin p(s.https("latest.json"));
  auto nova = p.chamar("check", json::object());
  ASSERT_TRUE(nova.ok) << nova.valor;
  EXPECT_EQ(nova.valor["version"], "0.141.0");
  EXPECT_EQ(nova.valor["currentVersion"], "0.140.1");
  EXPECT_EQ(nova.valor["notes"], "Correções");
  EXPECT_TRUE(nova.valor["pub_date"].is_string());
  EXPECT_TRUE(nova.valor["rid"].is_number_unsigned());
  // Nothing was downloaded yet, and an id that was never given is refused.
  auto cedo = p.chamar("install", {{"rid", nova.valor["rid"]}});
  EXPECT_FALSE(cedo.ok);
  EXPECT_EQ(cedo.valor, "this update has not been downloaded");
  auto outro = p.chamar("install", {{"rid", 999}});
  EXPECT_EQ(outro.valor, "unknown update 999");
  auto sem_canal = p.chamar("download_and_install", {{"rid", nova.valor["rid"]}});
  EXPECT_EQ(sem_canal.valor,
            "invalid args `onEvent` for command `plugin:updater|download_and_install`: missing required key");
  EXPECT_TRUE(p.pagina->recebido.empty());
}

TEST_F(UpdaterPlugin, CheckRefusesWithAClearText) {
  const auto& s = *servidor_;
  struct Caso {
    std::string endpoint;
    std::string erro;
  } casos[] = {
      {s.url_http("latest.json"), "the update address is not https: http://"},
      {s.https_estranho("latest.json"), "no answer from the update server (SSL peer certificate"},
      {s.https_outro_nome("latest.json"), "no answer from the update server (SSL peer certificate"},
      {s.https("windows.json"), "the update manifest has no entry for linux-x86_64"},
      {s.https("nada.json"), "the update server answered 404 Not Found"},
  };
  for (const auto& c : casos) {
    auto r = Plugin(c.endpoint).chamar("check", json::object());
    ASSERT_FALSE(r.ok) << c.endpoint;
    ASSERT_TRUE(r.valor.is_string()) << r.valor;
    EXPECT_EQ(r.valor.get<std::string>().rfind(c.erro, 0), 0u) << r.valor;
  }
}

TEST_F(UpdaterPlugin, DownloadsAndInstallsOverTheRunningProgram) {
  auto [pasta, r] = filho("junto", "latest.json");
  ASSERT_TRUE(r.is_object()) << r;
  ASSERT_TRUE(r["resposta"]["ok"]) << r;
  EXPECT_TRUE(r["resposta"]["valor"].is_null());
  const auto& msgs = r["mensagens"];
  ASSERT_GE(msgs.size(), 3u) << r;
  const std::uint64_t tamanho = teste::programa("0.141.0", 300 * 1024).size();
  EXPECT_EQ(msgs.front(), (json{{"event", "Started"}, {"data", {{"contentLength", tamanho}}}}));
  EXPECT_EQ(msgs.back(), (json{{"event", "Finished"}}));
  std::uint64_t soma = 0;
  for (std::size_t i = 1; i + 1 < msgs.size(); ++i) {
    EXPECT_EQ(msgs[i]["event"], "Progress");
    soma += msgs[i]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(soma, tamanho);
  EXPECT_EQ(teste::rodar(pasta / "torvanel"), "0.141.0\n");
  EXPECT_EQ(teste::nomes(pasta), std::set<std::string>{"torvanel"});
}

TEST_F(UpdaterPlugin, DownloadsThenInstalls) {
  auto [pasta, r] = filho("separado", "latest.json");
  ASSERT_TRUE(r.is_object()) << r;
  EXPECT_TRUE(r["baixado"]["ok"]) << r;
  // After the download alone the package waits beside the executable, still unchanged.
  EXPECT_EQ(r["pasta_apos_baixar"].size(), 2u) << r;
  EXPECT_TRUE(r["resposta"]["ok"]) << r;
  EXPECT_EQ(r["mensagens"].back(), (json{{"event", "Finished"}}));
  EXPECT_EQ(teste::rodar(pasta / "torvanel"), "0.141.0\n");
  EXPECT_EQ(teste::nomes(pasta), std::set<std::string>{"torvanel"});
}

TEST_F(UpdaterPlugin, CheckDuringADownloadKeepsTheFileItWrites) {
  // A check sweeps stale staged files; the file a running download writes is not one of them.
  auto [pasta, r] = filho("verificando", "lento.json");
  ASSERT_TRUE(r.is_object()) << r;
  EXPECT_TRUE(r["verificado_durante"]) << r;
  EXPECT_TRUE(r["resposta"]["ok"]) << r;
  EXPECT_EQ(teste::rodar(pasta / "torvanel"), "0.141.0\n");
  EXPECT_EQ(teste::nomes(pasta), std::set<std::string>{"torvanel"});
}

TEST_F(UpdaterPlugin, ChangedPackageReplacesNothing) {
  auto [pasta, r] = filho("junto", "mudado.json");
  ASSERT_TRUE(r.is_object()) << r;
  EXPECT_FALSE(r["resposta"]["ok"]) << r;
  EXPECT_EQ(r["resposta"]["valor"], "the update's signature does not match the downloaded file");
  EXPECT_EQ(teste::ler(pasta / "torvanel"), teste::ler("/proc/self/exe"));
  EXPECT_EQ(teste::nomes(pasta), std::set<std::string>{"torvanel"});
}

// The child: runs only inside the copy started above, without the suite's servers.
TEST(UpdaterPluginChild, Child) {
  const char* modo = std::getenv("TORVANEL_TESTE_FILHO");
  if (!modo) GTEST_SKIP() << "runs only in the copy that the install tests start";
  Plugin p("https://updates.torvanel.invalid/latest.json");  // replaced by the test endpoint
  json saida;
  auto achado = p.chamar("check", json::object());
  ASSERT_TRUE(achado.ok && achado.valor.is_object()) << achado.valor;
  json rid = achado.valor["rid"];
  json canal = {{shell::kChannelKey, 7}};
  if (std::string(modo) == "separado") {
    auto b = p.chamar("download", {{"rid", rid}, {"onEvent", canal}});
    saida["baixado"] = {{"ok", b.ok}, {"valor", b.valor}};
    saida["pasta_apos_baixar"] = json::array();
    for (auto& e : fs::directory_iterator(fs::read_symlink("/proc/self/exe").parent_path()))
      saida["pasta_apos_baixar"].push_back(e.path().filename().string());
    auto i = p.chamar("install", {{"rid", rid}});
    saida["resposta"] = {{"ok", i.ok}, {"valor", i.valor}};
  } else if (std::string(modo) == "verificando") {
    // A check once the download has begun, then the download's end.
    auto d = p.iniciar("download_and_install", {{"rid", rid}, {"onEvent", canal}});
    const bool comecou = p.rodar_ate([&] {
      for (auto& m : p.pagina->recebido)
        if (m["msg"]["event"] == "Progress") return true;
      return false;
    });
    auto c = p.chamar("check", json::object());
    saida["verificado_durante"] = comecou && c.ok && !d->resposta;
    auto r = p.esperar(*d, "download_and_install");
    saida["resposta"] = {{"ok", r.ok}, {"valor", r.valor}};
  } else {
    auto r = p.chamar("download_and_install", {{"rid", rid}, {"onEvent", canal}});
    saida["resposta"] = {{"ok", r.ok}, {"valor", r.valor}};
  }
  saida["mensagens"] = json::array();
  for (auto& m : p.pagina->recebido) {
    EXPECT_EQ(m["canal"], 7);
    saida["mensagens"].push_back(m["msg"]);
  }
  std::ofstream(std::getenv("TORVANEL_TESTE_SAIDA")) << saida.dump();
}
