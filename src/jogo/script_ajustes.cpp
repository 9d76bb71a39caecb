#include "jogo/script_ajustes.hpp"

#include <algorithm>
#include <string_view>

#include "jogo/comandos_partes.hpp"
#include "jogo/texto_volume.hpp"

namespace jogo {

namespace {

// One value of a sound setting: `chave` of `snd` when it is a JSON number, else `padrao`,
// clamped to [0, 1] (a negative zero stays).
double volume(const nlohmann::json& snd, const char* chave, double padrao) {
  double v = padrao;
  if (snd.is_object()) {
    auto it = snd.find(chave);
    if (it != snd.end() && it->is_number()) v = it->get<double>();
  }
  return std::clamp(v, 0.0, 1.0);
}

std::string literal_json(std::string_view texto) {
  // nlohmann writes exactly the escapes the script needs: \" \\ \b \f \n \r \t, \u00xx in
  // lower case for the other controls, and every other character unchanged.
  return nlohmann::json(std::string(texto)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void substituir_todos(std::string& s, std::string_view de, std::string_view para) {
  std::size_t pos = 0;
  while ((pos = s.find(de, pos)) != std::string::npos) {
    s.replace(pos, de.size(), para);
    pos += para.size();
  }
}

}  // namespace

std::string texto_som(const nlohmann::json& snd) {
  bool on = true;
  if (snd.is_object()) {
    auto it = snd.find("on");
    if (it != snd.end() && it->is_boolean() && !it->get<bool>()) on = false;
  }
  // Keys in byte order: on, vm, vs.
  return std::string("{\"on\":") + (on ? "true" : "false") + ",\"vm\":" + texto_volume(volume(snd, "vm", 0.45)) +
         ",\"vs\":" + texto_volume(volume(snd, "vs", 0.7)) + "}";
}

void acrescentar_item(std::string& script, std::string_view chave, std::string_view valor) {
  script += "localStorage.setItem(";
  script += literal_json(chave);
  script += ',';
  script += literal_json(valor);
  script += ");";
}

std::string montar_script(const nlohmann::json& cfg) {
  std::string s = "<script>try{";
  if (cfg.is_object()) {
    auto gfx = cfg.find("gfx");
    if (gfx != cfg.end() && gfx->is_string()) {
      const auto& g = gfx->get_ref<const std::string&>();
      if (g == "alto" || g == "medio" || g == "leve") {
        acrescentar_item(s, "morvil_gfx", g);
        acrescentar_item(s, "morvil_gfx_user", "1");
      }
    }
    auto snd = cfg.find("snd");
    if (snd != cfg.end()) acrescentar_item(s, "morvil_snd", texto_som(*snd));
  }
  s += "}catch(e){}</script>";
  // No "</" may end the script early: escape every one, then give the closing tag back.
  substituir_todos(s, "</", "<\\/");
  substituir_todos(s, "<\\/script>", "</script>");
  return s;
}

}  // namespace jogo
