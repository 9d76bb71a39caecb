#include "jogo/comandos.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>

#include "jogo/atualizacao.hpp"
#include "jogo/pasta.hpp"
#include "shell/core/args.hpp"
#include "shell/core/platform.hpp"
#include "shell/core/runtime.hpp"

namespace jogo {

namespace {

constexpr std::string_view kEstado = "jogo_estado";
constexpr std::string_view kAtualizar = "jogo_atualizar";
constexpr std::string_view kAbrir = "jogo_abrir";

// `cfg`: any JSON value, null included, but present in the arguments object.
Resultado<nlohmann::json> obter_cfg(const shell::Invocation& inv) {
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
  if (!lista) return nlohmann::json(nullptr);
  return nlohmann::json(lista->versao);
}

Resultado<nlohmann::json> cmd_abrir(const shell::AppHandle& app, Estado& estado,
                                    const std::string& api, const nlohmann::json& cfg) {
  auto pasta = pasta_jogo(app);
  if (!pasta) return error(pasta.take_error());
  // Read and verified only to learn that a valid list is installed.
  if (!ler_instalado(*pasta)) return error("o jogo ainda não está instalado");
  if (!servidor_permitido(api)) return error("servidor não permitido");
  estado.trocar_script(montar_script(cfg));
  return nlohmann::json(endereco_jogo(api, estado.token));
}

// Runs on a worker thread: the task takes the handle, then `estado`, and answers when the
// update ends.
void tarefa_atualizar(shell::Invocation& inv) {
  auto est = obter_estado(kAtualizar, "estado", inv);
  if (!est) {
    inv.responder.reject(nlohmann::json(est.take_error()));
    return;
  }
  auto versao = jogo_atualizar(*inv.app, **est);
  if (versao) {
    inv.responder.resolve(nlohmann::json(*versao));
  } else {
    inv.responder.reject(nlohmann::json(versao.take_error()));
  }
}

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

Resultado<Estado*> obter_estado(std::string_view comando, std::string_view argumento,
                                const shell::Invocation& inv) {
  auto e = inv.app->state().get<Estado>();
  if (!e) {
    return error(e.take_error() + " (argument `" + std::string(argumento) + "` of command `" +
                 std::string(comando) + "`)");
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

bool servidor_permitido(std::string_view api) noexcept {
  return api == "http://localhost:3000" || api == "http://127.0.0.1:3000" ||
         api.substr(0, 8) == "https://";
}

std::string texto_volume(double v) {
  // Shortest round-trip digits in scientific form, e.g. "4.5e-01", "-0e+00", "1.25e-07".
  char buf[64];
  auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  if (ec != std::errc()) return "0.0";  // cannot happen with this buffer
  std::string_view sci(buf, static_cast<std::size_t>(fim - buf));
  std::string sinal;
  if (!sci.empty() && sci.front() == '-') {
    sinal = "-";
    sci.remove_prefix(1);
  }
  const std::size_t e_pos = sci.find('e');
  std::string digitos;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digitos += c;
  }
  int exp = 0;
  std::string_view exp_txt = sci.substr(e_pos + 1);
  const bool exp_neg = exp_txt.front() == '-';
  exp_txt.remove_prefix(1);  // the sign is always written
  std::from_chars(exp_txt.data(), exp_txt.data() + exp_txt.size(), exp);
  if (exp_neg) exp = -exp;

  if (v > 0 && v < 0.00001) {
    std::string s = sinal + digitos.substr(0, 1);
    if (digitos.size() > 1) s += "." + digitos.substr(1);
    return s + "e-" + std::to_string(-exp);
  }
  if (digitos == "0") return sinal + "0.0";
  std::string inteiro, fracao;
  if (exp >= 0) {
    const auto n = static_cast<std::size_t>(exp) + 1;
    if (digitos.size() < n) digitos.append(n - digitos.size(), '0');
    inteiro = digitos.substr(0, n);
    fracao = digitos.substr(n);
  } else {
    inteiro = "0";
    fracao = std::string(static_cast<std::size_t>(-exp - 1), '0') + digitos;
  }
  if (fracao.empty()) fracao = "0";
  return sinal + inteiro + "." + fracao;
}

std::string texto_som(const nlohmann::json& snd) {
  bool on = true;
  if (snd.is_object()) {
    auto it = snd.find("on");
    if (it != snd.end() && it->is_boolean() && !it->get<bool>()) on = false;
  }
  // Keys in byte order: on, vm, vs.
  return std::string("{\"on\":") + (on ? "true" : "false") + ",\"vm\":" +
         texto_volume(volume(snd, "vm", 0.45)) + ",\"vs\":" + texto_volume(volume(snd, "vs", 0.7)) + "}";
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

std::string codificar_url(std::string_view texto) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(texto.size() * 3);
  for (unsigned char c : texto) {
    const bool livre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (livre) {
      s += static_cast<char>(c);
    } else {
      s += '%';
      s += hex[c >> 4];
      s += hex[c & 0x0F];
    }
  }
  return s;
}

std::string endereco_jogo(std::string_view api, std::string_view token) {
  std::string s = shell::platform::scheme_root("jogo");
  s += "index.html?api=";
  s += codificar_url(api);
  s += "&t=";
  s += token;
  return s;
}

}  // namespace jogo
