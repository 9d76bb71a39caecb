#include "main/contexto.hpp"

#include <span>

#include "main/permissoes.hpp"
#include "shell/core/fatal.hpp"
#include "shell/ponte/ponte.hpp"

// Generated at build time by tools/empacotar from icons/.
std::span<const shell::EmbeddedAsset> torvanel_icones();

#ifndef TORVANEL_VERSAO
#error "TORVANEL_VERSAO (the project's version) must be defined by the build"
#endif

namespace torvanel {

shell::Config configuracao() {
  shell::Config c;
  c.product_name = "TORVANEL";
  c.version = TORVANEL_VERSAO;
  c.identifier = "com.halvenmoor.torvanel";

  shell::WindowConfig w;
  w.label = "main";
  w.url = "launcher.html";
  w.title = "TORVANEL";
  w.width = 1280;
  w.height = 720;
  w.min_width = 960;
  w.min_height = 540;
  w.center = true;
  w.resizable = true;
  w.devtools = false;
  // Zoom by Ctrl with +/- or the wheel stays off with nothing to set: the web view has none of its
  // own and the shell adds none, so those keys reach the page as ordinary input.
  c.windows.push_back(w);

  c.webview_data_folder = "webview";  // beside the game folder "jogo", never inside it
#ifdef TORVANEL_TESTE
  c.automation_allowed = true;
#else
  c.automation_allowed = false;
#endif

  c.plugins["updater"] = {
      {"endpoints", nlohmann::json::array({TORVANEL_ATUALIZACAO_ENDPOINT})},
      {"pubkey", TORVANEL_ATUALIZACAO_CHAVE},
      {"windows", {{"installMode", "passive"}}},
  };
  return c;
}

shell::Context contexto(shell::AssetStore assets) {
  shell::Context ctx;
  ctx.config = configuracao();
  ctx.assets = std::move(assets);

  auto versao = shell::parse_semver(ctx.config.version);
  if (!versao) shell::fatal(versao.error());
  ctx.package = {"TORVANEL", *versao, "halvenmoor", "Cliente de PC do TORVANEL", "torvanel"};

  // The default window icon: the largest embedded application icon; none when it cannot be read.
  shell::AssetStore icones(torvanel_icones());
  for (const char* nome : {"/128x128@2x.png", "/128x128.png", "/32x32.png"}) {
    if (auto png = icones.read(nome)) {
      ctx.default_icon = shell::Icon{0, 0, {}, std::move(*png)};
      break;
    }
  }

  ctx.grant = permissoes_main();
  ctx.scripts = {std::string(shell::ponte::core()), std::string(shell::ponte::process()),
                 std::string(shell::ponte::updater())};
  return ctx;
}

}  // namespace torvanel
