/*
 * Routes the page's commands by name: the state query and the game opening answer on the calling
 * thread, while the update moves the invocation into a spawned task that answers when the run
 * ends. Each handler gives a Resultado that responder turns into resolve or reject, and argument
 * errors are rejected before any work.
 */
#include "jogo/comandos.hpp"

#include <utility>

#include "jogo/atualizacao.hpp"
#include "jogo/pagina_jogo.hpp"
#include "jogo/pasta.hpp"
#include "jogo/script_ajustes.hpp"
#include "shell/core/args.hpp"
#include "shell/core/runtime.hpp"

namespace jogo {

namespace {

constexpr std::string_view kEstado = "jogo_estado";
constexpr std::string_view kAtualizar = "jogo_atualizar";
constexpr std::string_view kAbrir = "jogo_abrir";

// `cfg`: any JSON value, null included, but present in the arguments object.
Resultado<nlohmann::json> obter_cfg(const shell::Invocation& inv) {
  // An args value that is not an object, or that lacks cfg, gives the shell's invalid-argument
  // error; a present null is returned as it is.
  if (inv.args.is_object()) {
    if (auto it = inv.args.find("cfg"); it != inv.args.end()) return *it;
  }
  return error(shell::invalid_arg(inv.command, "cfg", "missing required key"));
}

void responder(shell::Responder& r, Resultado<nlohmann::json> res) {
  if (res) {
    r.resolve(std::move(res).value());
  } else {
    r.reject(nlohmann::json(res.take_error()));
  }
}

Resultado<nlohmann::json> cmd_estado(const shell::AppHandle& app) {
  auto pasta = pasta_jogo(app);
  if (!pasta) return error(pasta.take_error());
  auto lista = ler_instalado(*pasta);
  // A missing or failing installed list is not an error here: the page gets null instead of a
  // version.
  if (!lista) return nlohmann::json(nullptr);
  return nlohmann::json(lista->versao);
}

Resultado<nlohmann::json> cmd_abrir(const shell::AppHandle& app, Estado& estado, const std::string& api,
                                    const nlohmann::json& cfg) {
  auto pasta = pasta_jogo(app);
  if (!pasta) return error(pasta.take_error());
  // Read and verified only to learn that a valid list is installed.
  if (!ler_instalado(*pasta)) return error("o jogo ainda não está instalado");
  if (!servidor_permitido(api)) return error("servidor não permitido");
  // The script is swapped only after both the install check and the server check pass, so a
  // refused open leaves the previous script in place.
  estado.trocar_script(montar_script(cfg));
  return nlohmann::json(endereco_jogo(api, estado.token));
}

// Runs on a worker thread: the task takes the handle, then `estado`, and answers when the
// update ends.
void tarefa_atualizar(shell::Invocation& inv) {
  auto est = obter_estado(kAtualizar, "estado", inv);
  if (!est) return responder(inv.responder, error(est.take_error()));
  auto versao = jogo_atualizar(*inv.app, **est);
  if (!versao) return responder(inv.responder, error(versao.take_error()));
  responder(inv.responder, nlohmann::json(*versao));
}

}  // namespace

Resultado<Estado*> obter_estado(std::string_view comando, std::string_view argumento, const shell::Invocation& inv) {
  auto e = inv.app->state().get<Estado>();
  if (!e) {
    // E.g. for comando jogo_abrir and argumento estado, the shell's text is followed by "
    // (argument `estado` of command `jogo_abrir`)".
    return error(e.take_error() + " (argument `" + std::string(argumento) + "` of command `" + std::string(comando) +
                 "`)");
  }
  return *e;
}

bool despachar_comandos(shell::Invocation& inv) {
  const std::string& nome = inv.command;
  if (nome == kEstado) {
    responder(inv.responder, cmd_estado(*inv.app));
    return true;
  }
  if (nome == kAtualizar) {
    // The invocation is moved into the task, so inv must not be used after this line; true is
    // returned at once and the answer comes later from the worker.
    shell::spawn([inv = std::move(inv)]() mutable { tarefa_atualizar(inv); });
    return true;
  }
  if (nome == kAbrir) {
    // Arguments in their order: the handle (cannot fail), estado, api, cfg.
    auto est = obter_estado(kAbrir, "estado", inv);
    if (!est) {
      inv.responder.reject(nlohmann::json(est.take_error()));
      return true;
    }
    auto api = shell::arg_string(inv, "api");
    if (!api) {
      inv.responder.reject(nlohmann::json(api.take_error()));
      return true;
    }
    auto cfg = obter_cfg(inv);
    if (!cfg) {
      inv.responder.reject(nlohmann::json(cfg.take_error()));
      return true;
    }
    responder(inv.responder, cmd_abrir(*inv.app, **est, *api, *cfg));
    return true;
  }
  return false;
}

}  // namespace jogo
