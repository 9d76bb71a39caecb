#include "main/iniciar.hpp"

#include <optional>
#include <span>
#include <string>

#include "jogo/comandos.hpp"
#include "jogo/estado.hpp"
#include "jogo/protocolo.hpp"
#include "main/contexto.hpp"
#include "shell/core/app.hpp"
#include "shell/core/fatal.hpp"
#include "shell/core/platform.hpp"
#include "shell/plugins/process/process.hpp"
#include "shell/plugins/updater/updater.hpp"

// Generated at build time by tools/empacotar from app/.
std::span<const shell::EmbeddedAsset> torvanel_ativos();

namespace torvanel {
namespace {

// The one-shot entries of the two handler objects: they take the arguments over and forward them.
void entrada_protocolo_jogo(const shell::SchemeContext& ctx, shell::SchemeRequest req, shell::SchemeResponder resp) {
  jogo::protocolo_jogo(ctx, std::move(req), std::move(resp));
}

bool entrada_comandos(shell::Invocation& inv) { return jogo::despachar_comandos(inv); }

// Produces the context on a short-lived thread with an 8 MiB stack; the caller waits for it. The main
// thread's stack is whatever the executable was linked with (1 MiB on Windows), while building the
// context (the configuration's JSON values, the asset table, the grant) runs inside deep library
// frames: a thread of its own gives it a stack of known size on every platform. Nothing else runs
// meanwhile, so the context is simply moved over when the thread has ended.
shell::Context contexto_em_linha_propria() {
  std::optional<shell::Context> ctx;
  auto linha = shell::platform::run_on_thread(8u * 1024u * 1024u,
                                              [&ctx] { ctx = contexto(shell::AssetStore(torvanel_ativos())); });
  if (!linha) shell::fatal("erro ao abrir o TORVANEL: linha do contexto: " + linha.error());
  if (!ctx) shell::fatal("erro ao abrir o TORVANEL: contexto ausente");
  return std::move(*ctx);
}

}  // namespace

int iniciar_aplicativo() {
  shell::Builder builder;
  builder.plugin(shell::plugins::updater_plugin());
  builder.plugin(shell::plugins::process_plugin());
  builder.manage(jogo::novo_estado());
  builder.register_asynchronous_uri_scheme_protocol("jogo", entrada_protocolo_jogo);
  builder.invoke_handler(entrada_comandos);
  shell::Context ctx = contexto_em_linha_propria();
  auto app = std::move(builder).build(std::move(ctx));
  if (!app) shell::fatal("erro ao abrir o TORVANEL: " + app.error());
  return (*app)->run();
}

}  // namespace torvanel
