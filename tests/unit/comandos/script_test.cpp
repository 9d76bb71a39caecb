// The settings script, the sound object's text, the address rule and the percent-encoding.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "jogo/comandos_partes.hpp"
#include "jogo/pagina_jogo.hpp"
#include "jogo/script_ajustes.hpp"
#include "jogo/texto_volume.hpp"

using nlohmann::json;

namespace {

const std::string kPadrao = R"({"on":true,"vm":0.45,"vs":0.7})";

}  // namespace

TEST(TextoSom, TabelaDeValores) {
  const struct {
    const char* snd;  // the JSON value of `snd`
    std::string esperado;
  } casos[] = {
      {"null", kPadrao},
      {"5", kPadrao},
      {R"("alto")", kPadrao},
      {"[false,0,0]", kPadrao},
      {"{}", kPadrao},
      {R"({"on":0,"vs":2,"vm":-1})", R"({"on":true,"vm":0.0,"vs":1.0})"},
      {R"({"vs":"0.5"})", kPadrao},
      {R"({"on":false})", R"({"on":false,"vm":0.45,"vs":0.7})"},
      {R"({"on":"false","vm":null,"vs":true})", kPadrao},
      {R"({"on":null})", kPadrao},
      {R"({"vs":1,"vm":0})", R"({"on":true,"vm":0.0,"vs":1.0})"},                  // integers become doubles
      {R"({"vs":0.5,"vm":0.25,"on":true})", R"({"on":true,"vm":0.25,"vs":0.5})"},  // key order
      {R"({"vm":-0.0})", R"({"on":true,"vm":-0.0,"vs":0.7})"},                     // clamping keeps -0
      {R"({"vm":-1e-300})", R"({"on":true,"vm":0.0,"vs":0.7})"},
      {R"({"vm":1e300})", R"({"on":true,"vm":1.0,"vs":0.7})"},
      {R"({"vm":18446744073709551615})", R"({"on":true,"vm":1.0,"vs":0.7})"},
      {R"({"vm":-5})", R"({"on":true,"vm":0.0,"vs":0.7})"},
      {R"({"vs":0.000001})", R"({"on":true,"vm":0.45,"vs":1e-6})"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(jogo::texto_som(json::parse(c.snd)), c.esperado) << c.snd;
  }
}

TEST(TextoVolume, FormaDecimalMaisCurta) {
  const struct {
    double v;
    const char* esperado;
  } casos[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {0.7, "0.7"},
      {0.45, "0.45"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.5, "0.5"},
      {0.001, "0.001"},
      {0.00001, "0.00001"},  // the threshold itself is still written in decimals
      {0.000012345, "0.000012345"},
      {0.0000099, "9.9e-6"},
      {0.000001, "1e-6"},
      {1.25e-7, "1.25e-7"},
      {1e-100, "1e-100"},
      {5e-324, "5e-324"},  // the smallest subnormal
      {std::nextafter(1.0, 0.0), "0.9999999999999999"},
  };
  for (const auto& c : casos) {
    const std::string t = jogo::texto_volume(c.v);
    EXPECT_EQ(t, c.esperado);
    // It reads back as the same double, sign included.
    EXPECT_EQ(std::strtod(t.c_str(), nullptr), c.v) << t;
    EXPECT_EQ(std::signbit(std::strtod(t.c_str(), nullptr)), std::signbit(c.v)) << t;
  }
}

TEST(MontarScript, ChamadaDaPaginaSemAjustes) {
  const std::string s = jogo::montar_script(json::parse(R"({"gfx":"medio","snd":null})"));
  EXPECT_EQ(s,
            "<script>try{localStorage.setItem(\"morvil_gfx\",\"medio\");"
            "localStorage.setItem(\"morvil_gfx_user\",\"1\");"
            "localStorage.setItem(\"morvil_snd\",\"{\\\"on\\\":true,\\\"vm\\\":0.45,\\\"vs\\\":0.7}\");"
            "}catch(e){}</script>");
  EXPECT_EQ(s.size(), 193u);
}

TEST(MontarScript, TabelaDeCfg) {
  const std::string vazio = "<script>try{}catch(e){}</script>";
  const std::string gfx_alto =
      "localStorage.setItem(\"morvil_gfx\",\"alto\");localStorage.setItem(\"morvil_gfx_user\",\"1\");";
  const std::string som_padrao =
      "localStorage.setItem(\"morvil_snd\",\"{\\\"on\\\":true,\\\"vm\\\":0.45,\\\"vs\\\":0.7}\");";
  auto script = [](const std::string& meio) { return "<script>try{" + meio + "}catch(e){}</script>"; };
  const struct {
    const char* cfg;
    std::string esperado;
  } casos[] = {
      {"null", vazio},
      {"{}", vazio},
      {"5", vazio},
      {R"("gfx")", vazio},
      {R"([{"gfx":"alto"}])", vazio},
      {R"({"gfx":"alto"})", script(gfx_alto)},
      {R"({"gfx":"leve"})",
       script("localStorage.setItem(\"morvil_gfx\",\"leve\");localStorage.setItem(\"morvil_gfx_user\",\"1\");")},
      {R"({"gfx":"Medio","snd":null})", script(som_padrao)},
      {R"({"gfx":"MEDIO","snd":{}})", script(som_padrao)},
      {R"({"gfx":"alto ","snd":5})", script(som_padrao)},
      {R"({"gfx":5})", vazio},
      {R"({"gfx":null,"outra":1})", vazio},
      {R"({"snd":{"on":false,"vs":0}})",
       script("localStorage.setItem(\"morvil_snd\",\"{\\\"on\\\":false,\\\"vm\\\":0.45,\\\"vs\\\":0.0}\");")},
      {R"({"snd":null,"gfx":"alto"})", script(gfx_alto + som_padrao)},  // gfx always first
  };
  for (const auto& c : casos) {
    EXPECT_EQ(jogo::montar_script(json::parse(c.cfg)), c.esperado) << c.cfg;
  }
}

TEST(AcrescentarItem, LiteraisJson) {
  const struct {
    std::string chave, valor, esperado;
  } casos[] = {
      {"k", "v", R"(localStorage.setItem("k","v");)"},
      {"a\"b", "c\\d", R"(localStorage.setItem("a\"b","c\\d");)"},
      {"\b\t\n\f\r", "x", R"(localStorage.setItem("\b\t\n\f\r","x");)"},
      {std::string("\x00\x01\x1f", 3), "\x0b", R"(localStorage.setItem("\u0000\u0001\u001f","\u000b");)"},
      {"</script>", "a/b", R"(localStorage.setItem("</script>","a/b");)"},
      {"caf\xc3\xa9", "\x7f", "localStorage.setItem(\"caf\xc3\xa9\",\"\x7f\");"},
  };
  for (const auto& c : casos) {
    std::string s = "<";
    jogo::acrescentar_item(s, c.chave, c.valor);
    EXPECT_EQ(s, "<" + c.esperado);
  }
}

TEST(ServidorPermitido, RegraDoEndereco) {
  const struct {
    const char* api;
    bool permitido;
  } casos[] = {
      {"http://localhost:3000", true},
      {"http://127.0.0.1:3000", true},
      {"https://", true},
      {"https://jogo.example/api", true},
      {"http://localhost:3000/", false},
      {"http://127.0.0.1:3001", false},
      {"http://localhost:300", false},
      {"HTTP://localhost:3000", false},
      {"HTTPS://jogo.example", false},
      {"https:/", false},
      {" https://x", false},
      {"http://jogo.example", false},
      {"", false},
  };
  for (const auto& c : casos) EXPECT_EQ(jogo::servidor_permitido(c.api), c.permitido) << c.api;
}

TEST(CodificarUrl, SoOsNaoReservadosFicam) {
  const struct {
    std::string texto, esperado;
  } casos[] = {
      {"http://127.0.0.1:3000", "http%3A%2F%2F127.0.0.1%3A3000"},
      {"https://", "https%3A%2F%2F"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a&b#c=d e+f%", "a%26b%23c%3Dd%20e%2Bf%25"},
      {"\xc3\xa9", "%C3%A9"},
      {std::string("\x00\xff", 2), "%00%FF"},
      {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(jogo::codificar_url(c.texto), c.esperado);
}

TEST(EnderecoJogo, ConsultaComApiETokenSomente) {
  const std::string token(48, 'a');
  EXPECT_EQ(jogo::endereco_jogo("http://127.0.0.1:3000", token),
            "jogo://localhost/index.html?api=http%3A%2F%2F127.0.0.1%3A3000&t=" + token);
  EXPECT_EQ(jogo::endereco_jogo("https://x/?a=1&t=2#f", token),
            "jogo://localhost/index.html?api=https%3A%2F%2Fx%2F%3Fa%3D1%26t%3D2%23f&t=" + token);
  // Where WebView2 serves the scheme.
  EXPECT_EQ(jogo::endereco_jogo("http://127.0.0.1:3000", token, shell::platform::SchemeForm::http),
            "http://jogo.localhost/index.html?api=http%3A%2F%2F127.0.0.1%3A3000&t=" + token);
}
