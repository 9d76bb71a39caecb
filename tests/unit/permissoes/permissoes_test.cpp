// The grant of the window `main`, applied by the real router: the thirteen operations from local
// pages of `main`, nothing else for anyone, the program's commands for local pages only. The local
// pages are the launcher page and the game page at the address `jogo_abrir` gives, in each form a
// platform addresses private schemes in.
#include <gtest/gtest.h>

#include <set>

#include "../shell_core/fakes.hpp"
#include "jogo/pagina_jogo.hpp"
#include "main/contexto.hpp"
#include "main/permissoes.hpp"
#include "shell/core/router.hpp"

namespace {

using shell::platform::SchemeForm;
using test::Answer;

// The router's local origins as the shell builds them: the asset scheme's and the `jogo` scheme's.
std::vector<std::string> origens(SchemeForm forma) {
  auto o = shell::local_origins(torvanel::configuracao().asset_scheme, {"jogo"}, forma);
  if (!o) ADD_FAILURE() << o.error();
  return o ? *o : std::vector<std::string>{};
}

std::string pagina_lancador(SchemeForm forma) {
  return shell::platform::scheme_root(torvanel::configuracao().asset_scheme, forma) + "launcher.html";
}

std::string pagina_jogo(SchemeForm forma) {
  return jogo::endereco_jogo("http://127.0.0.1:3000", std::string(48, 'a'), forma);
}

SchemeForm outra(SchemeForm forma) { return forma == SchemeForm::own ? SchemeForm::http : SchemeForm::own; }

// Every operation the shell offers (the granted ones and some it has but does not grant), each
// registered under its permission, plus a command handler for the program's three commands; pages
// are addressed in the form of the test's parameter.
struct Permissoes : ::testing::TestWithParam<SchemeForm> {
  Permissoes() : router(torvanel::permissoes_main(), origens(GetParam())) {
    const std::pair<const char*, const char*> ops[] = {
        {"event", "emit"},
        {"event", "emit_to"},
        {"event", "listen"},
        {"event", "unlisten"},
        {"process", "restart"},
        {"process", "exit"},
        {"updater", "check"},
        {"updater", "download"},
        {"updater", "download_and_install"},
        {"updater", "install"},
        {"window", "center"},
        {"window", "close"},
        {"window", "set_fullscreen"},
        {"window", "set_size"},
        {"window", "minimize"},
        {"window", "maximize"},
        {"window", "inner_size"},
        {"window", "set_title"},
        {"window", "hide"},
        {"window", "set_position"},
    };
    for (const auto& [plugin, op] : ops) {
      std::string cmd = shell::plugin_command(plugin, op);
      router.add_operation(plugin, {op, shell::permission_id(plugin, op), [this, cmd](shell::Invocation& inv) {
                                      ran.insert(cmd);
                                      inv.responder.resolve(nullptr);
                                    }});
      all.push_back(cmd);
    }
    router.set_command_handler([this](shell::Invocation& inv) {
      static const std::set<std::string> mine = {"jogo_estado", "jogo_atualizar", "jogo_abrir"};
      if (!mine.count(inv.command)) return false;
      ran.insert(inv.command);
      inv.responder.resolve(nullptr);
      return true;
    });
  }
  Answer call(const std::string& cmd, const std::string& url, const std::string& window = "main") {
    auto a = std::make_shared<Answer>();
    router.dispatch(test::call(cmd, nlohmann::json::object(), url, a, window));
    return *a;
  }
  shell::Router router;
  std::vector<std::string> all;
  std::set<std::string> ran;
};

const std::set<std::string> kGranted = {
    "plugin:event|emit",      "plugin:event|emit_to", "plugin:event|listen",     "plugin:event|unlisten",
    "plugin:process|restart", "plugin:updater|check", "plugin:updater|download", "plugin:updater|download_and_install",
    "plugin:updater|install", "plugin:window|center", "plugin:window|close",     "plugin:window|set_fullscreen",
    "plugin:window|set_size",
};

TEST(Concessao, ExatamenteTrezeRegrasSoParaMainESuasPaginasLocais) {
  const auto g = torvanel::permissoes_main();
  ASSERT_EQ(g.rules().size(), 13u);
  for (const auto& [perm, rule] : g.rules()) {
    EXPECT_EQ(rule.windows, std::vector<std::string>{"main"}) << perm;
    EXPECT_EQ(rule.pages, shell::PageKind::local) << perm;
  }
}

INSTANTIATE_TEST_SUITE_P(Formas, Permissoes, ::testing::Values(SchemeForm::own, SchemeForm::http),
                         [](const auto& forma) { return forma.param == SchemeForm::own ? "Propria" : "Http"; });

TEST_P(Permissoes, PaginasLocaisDeMainRecebemAsTrezeENadaMais) {
  for (const std::string& page : {pagina_lancador(GetParam()), pagina_jogo(GetParam())}) {
    ran.clear();
    for (const auto& cmd : all) {
      Answer a = call(cmd, page);
      ASSERT_TRUE(a.done);
      if (kGranted.count(cmd)) {
        EXPECT_TRUE(a.ok) << cmd << " from " << page;
      } else {
        EXPECT_FALSE(a.ok) << cmd << " from " << page;
        EXPECT_EQ(a.value, cmd + " not allowed");
      }
    }
    EXPECT_EQ(ran, kGranted) << page;
  }
}

TEST_P(Permissoes, PaginasRemotasEOutrasJanelasNadaRecebemDaConcessao) {
  const std::pair<std::string, const char*> callers[] = {
      {"http://127.0.0.1:8123/remota.html", "main"},
      {"https://example.test/", "main"},
      // The other form's addresses, and look-alikes of this form's.
      {pagina_jogo(outra(GetParam())), "main"},
      {pagina_lancador(outra(GetParam())), "main"},
      {"https://jogo.localhost/index.html", "main"},
      {"http://jogo.localhost:80/index.html", "main"},
      {"http://jogo.localhost.example.test/index.html", "main"},
      {"jogo://localhost:80/index.html", "main"},
      {pagina_lancador(GetParam()), "outra"},
      {pagina_lancador(GetParam()), "Main"},
  };
  for (const auto& [url, window] : callers) {
    for (const auto& cmd : all) {
      Answer a = call(cmd, url, window);
      EXPECT_FALSE(a.ok) << cmd << " from " << url << " in " << window;
      EXPECT_EQ(a.value, cmd + " not allowed");
    }
  }
  EXPECT_TRUE(ran.empty());
}

TEST_P(Permissoes, ComandosDoProgramaDispensamConcessaoDasPaginasLocaisERecusamAsRemotas) {
  for (const char* cmd : {"jogo_estado", "jogo_atualizar", "jogo_abrir"}) {
    EXPECT_TRUE(call(cmd, pagina_lancador(GetParam())).ok) << cmd;
    EXPECT_TRUE(call(cmd, pagina_jogo(GetParam())).ok) << cmd;
    for (const std::string& remote :
         {std::string("http://127.0.0.1:8123/remota.html"), pagina_jogo(outra(GetParam()))}) {
      Answer r = call(cmd, remote);
      EXPECT_FALSE(r.ok) << cmd << " from " << remote;
      EXPECT_EQ(r.value, std::string(cmd) + " not allowed");
    }
  }
  Answer u = call("jogo_apagar", pagina_lancador(GetParam()));
  EXPECT_EQ(u.value, "command jogo_apagar not found");
}

}  // namespace
