// The command handler with a recording application handle and a real game folder signed by the
// fixture signer.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "apoio/app_gravador.hpp"
#include "apoio/jogo_instalado.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "jogo/comandos.hpp"
#include "jogo/estado.hpp"

using nlohmann::json;

namespace {

const std::string kToken = "00112233445566778899aabbccddeeff0011223344556677";

// One answer of an invocation: resolved (ok) or rejected, with its value.
struct Resposta {
  bool ok;
  json valor;
};

class Comandos : public ::testing::Test {
 protected:
  void SetUp() override {
    teste::escrever_arquivos(fonte_.caminho(), {{"index.html", "<p>jogo</p>"}, {"app.js", "1;"}});
    ::setenv("TORVANEL_PASTA_JOGO", (pasta_ / "jogo").c_str(), 1);
    app_ = std::make_shared<teste::AppGravador>();
    estado_ = std::make_shared<jogo::Estado>(kToken);
    app_->estados().manage(estado_);
  }
  void TearDown() override { ::unsetenv("TORVANEL_PASTA_JOGO"); }

  void instalar(std::uint32_t versao = 7) { teste::instalar_jogo(fonte_.caminho(), pasta_ / "jogo", versao); }

  // Invokes `comando` and waits (at most 30 s) for its answer; nothing when it was not handled.
  std::optional<Resposta> invocar(const std::string& comando, json args,
                                  std::shared_ptr<shell::AppHandle> app = nullptr) {
    auto promessa = std::make_shared<std::promise<Resposta>>();
    auto futuro = promessa->get_future();
    shell::Invocation inv;
    inv.command = comando;
    inv.args = std::move(args);
    inv.app = app ? app : app_;
    inv.window_label = "main";
    inv.responder = shell::Responder([promessa](bool ok, json v) { promessa->set_value({ok, std::move(v)}); });
    const bool tratado = jogo::despachar_comandos(inv);
    if (!tratado) {
      EXPECT_FALSE(inv.responder.answered()) << comando;
      return std::nullopt;
    }
    EXPECT_EQ(futuro.wait_for(std::chrono::seconds(30)), std::future_status::ready) << comando;
    return futuro.get();
  }

  Resposta abrir(json args) {
    auto r = invocar("jogo_abrir", std::move(args));
    EXPECT_TRUE(r.has_value());
    return r.value_or(Resposta{false, nullptr});
  }

  teste::PastaTemporaria fonte_{"jogo-fonte"};
  teste::PastaTemporaria pasta_{"jogo-pasta"};
  std::shared_ptr<teste::AppGravador> app_;
  std::shared_ptr<jogo::Estado> estado_;
};

const json kCfgPagina = {{"gfx", "medio"}, {"snd", nullptr}};

}  // namespace

TEST_F(Comandos, NomesQueNaoSaoDoJogoFicamParaOShell) {
  for (const char* nome : {"Jogo_estado", "JOGO_ABRIR", "jogo_estado ", " jogo_abrir", "jogo_atualizar\n", "jogo", "",
                           "plugin:process|exit"}) {
    EXPECT_FALSE(invocar(nome, json::object()).has_value()) << nome;
  }
}

TEST_F(Comandos, EstadoDaVersaoInstalada) {
  auto r = invocar("jogo_estado", json::object());
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->ok);
  EXPECT_TRUE(r->valor.is_null());  // empty folder

  instalar(4294967295u);
  r = invocar("jogo_estado", json::object());
  EXPECT_TRUE(r->ok);
  EXPECT_EQ(r->valor, json(4294967295u));

  // A list whose signature no longer verifies counts as none installed.
  std::ofstream(pasta_ / "jogo" / "instalado.sig", std::ios::trunc) << std::string(86, 'A') << "==\n";
  r = invocar("jogo_estado", json::object());
  EXPECT_TRUE(r->ok);
  EXPECT_TRUE(r->valor.is_null());

  // A folder that cannot be resolved gives its error text.
  ::unsetenv("TORVANEL_PASTA_JOGO");
  app_->responder_dados(std::nullopt, "unknown path");
  r = invocar("jogo_estado", json::object());
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->valor, json("unknown path"));
}

TEST_F(Comandos, AbrirGuardaOScriptEDaOEndereco) {
  instalar();
  auto r = abrir({{"api", "http://127.0.0.1:3000"}, {"cfg", kCfgPagina}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.valor, json("jogo://localhost/index.html?api=http%3A%2F%2F127.0.0.1%3A3000&t=" + kToken));
  EXPECT_EQ(estado_->script().size(), 193u);

  for (const json& cfg : {json(nullptr), json::object()}) {
    r = abrir({{"api", "https://"}, {"cfg", cfg}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.valor, json("jogo://localhost/index.html?api=https%3A%2F%2F&t=" + kToken));
    EXPECT_EQ(estado_->script(), "<script>try{}catch(e){}</script>");
  }

  // Every query character of `api` is encoded: the address keeps exactly the parts api and t.
  r = abrir({{"api", "https://a.b/?x=1&t=2#\xc3\xa9 "}, {"cfg", kCfgPagina}, {"extra", 1}});
  EXPECT_EQ(r.valor,
            json("jogo://localhost/index.html?api=https%3A%2F%2Fa.b%2F%3Fx%3D1%26t%3D2%23%C3%A9%20&t=" + kToken));
}

TEST_F(Comandos, AbrirRecusadoDeixaOScriptAnterior) {
  // Not installed: that answer comes even when the address would also be refused.
  for (const char* api : {"http://127.0.0.1:3000", "http://evil.example"}) {
    auto r = abrir({{"api", api}, {"cfg", kCfgPagina}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valor, json("o jogo ainda não está instalado"));
  }
  EXPECT_EQ(estado_->script(), "");

  instalar();
  ASSERT_TRUE(abrir({{"api", "http://localhost:3000"}, {"cfg", kCfgPagina}}).ok);
  const std::string anterior = estado_->script();
  for (const char* api : {"http://localhost:3000/", "HTTP://localhost:3000", "http://127.0.0.1:8080",
                          "http://jogo.example", "Https://x"}) {
    auto r = abrir({{"api", api}, {"cfg", json::object()}});
    EXPECT_FALSE(r.ok) << api;
    EXPECT_EQ(r.valor, json("servidor não permitido")) << api;
  }
  EXPECT_EQ(estado_->script(), anterior);

  ::unsetenv("TORVANEL_PASTA_JOGO");
  app_->responder_dados(std::nullopt, "unknown path");
  auto r = abrir({{"api", "http://localhost:3000"}, {"cfg", json::object()}});
  EXPECT_EQ(r.valor, json("unknown path"));
  EXPECT_EQ(estado_->script(), anterior);
}

TEST_F(Comandos, ErrosDeArgumentoNaOrdemDosArgumentos) {
  instalar();
  const std::string sem_api = "invalid args `api` for command `jogo_abrir`: missing required key";
  const std::string api_nao_texto = "invalid args `api` for command `jogo_abrir`: expected a string";
  const std::string sem_cfg = "invalid args `cfg` for command `jogo_abrir`: missing required key";
  const struct {
    json args;
    std::string erro;
  } casos[] = {
      {{{"cfg", kCfgPagina}}, sem_api},
      {{{"api", nullptr}, {"cfg", kCfgPagina}}, sem_api},
      {{{"api", 3000}, {"cfg", kCfgPagina}}, api_nao_texto},
      {{{"api", {"https://"}}, {"cfg", kCfgPagina}}, api_nao_texto},
      {{{"api", "http://localhost:3000"}}, sem_cfg},
      {json::object(), sem_api},
      // Arguments that are not a JSON object: no argument can be taken, the first one is named.
      {json::binary({1, 2, 3}), sem_api},
      {json("api=x"), sem_api},
      {json::array({"http://localhost:3000", nullptr}), sem_api},
  };
  for (const auto& c : casos) {
    auto r = abrir(c.args);
    EXPECT_FALSE(r.ok) << c.args.dump();
    EXPECT_EQ(r.valor, json(c.erro)) << c.args.dump();
  }
  EXPECT_EQ(estado_->script(), "");
}

TEST_F(Comandos, EstadoNaoGerenciado) {
  auto sem_estado = std::make_shared<teste::AppGravador>();
  auto erro = [](const std::string& comando) {
    return json("state not managed: jogo::Estado (argument `estado` of command `" + comando + "`)");
  };
  // estado is taken before api and cfg.
  auto r = invocar("jogo_abrir", json::object(), sem_estado);
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->valor, erro("jogo_abrir"));

  r = invocar("jogo_atualizar", json::object(), sem_estado);
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->valor, erro("jogo_atualizar"));

  // jogo_estado takes no state.
  r = invocar("jogo_estado", json::object(), sem_estado);
  EXPECT_TRUE(r->ok);
}

TEST_F(Comandos, AtualizarRespondeDaTarefa) {
  // A second update while one runs is refused by the busy flag; the answer comes from the task.
  ASSERT_TRUE(estado_->comecar_atualizacao());
  auto r = invocar("jogo_atualizar", json::object());
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->valor, json("já está atualizando"));
  estado_->terminar_atualizacao();
}
