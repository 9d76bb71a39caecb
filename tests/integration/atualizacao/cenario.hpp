// What the update's integration tests share: a temporary game folder, a download server tree
// made by the fixture signer and served by a real nginx, and the recording application handle.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apoio/app_gravador.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "assinatura.hpp"
#include "jogo/arquivo.hpp"
#include "jogo/atualizacao.hpp"
#include "jogo/base64.hpp"
#include "jogo/digestos.hpp"
#include "jogo/pasta.hpp"
#include "jogo/progresso.hpp"
#include "servidor_teste.hpp"

namespace teste {

namespace fs = std::filesystem;

// Files of a game version: path -> contents.
using Jogo = std::map<std::string, std::string>;

inline std::string bytes_variados(std::size_t n, unsigned semente) {
  std::string s(n, '\0');
  std::uint32_t x = semente * 2654435761u + 1;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

inline void escrever(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ler(const fs::path& p) {
  auto r = jogo::ler_arquivo(p, jogo::tamanho_maximo_documento);
  return r ? std::string(r->view()) : "<" + r.error() + ">";
}

inline std::set<std::string> nomes(const fs::path& pasta) {
  std::set<std::string> s;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pasta, ec)) s.insert(e.path().filename().string());
  return s;
}

inline jogo::Progresso ler_progresso(const std::string& payload) {
  jogo::Progresso p;
  unsigned long long f = 0, t = 0, a = 0, n = 0;
  if (std::sscanf(payload.c_str(), R"({"feito":%llu,"total":%llu,"arquivo":%llu,"arquivos":%llu})", &f, &t, &a, &n) !=
          4 ||
      jogo::payload_progresso({f, t, a, n}) != payload) {
    ADD_FAILURE() << "payload fora da forma: " << payload;
  }
  return {f, t, a, n};
}

class Cenario : public ::testing::Test {
 public:
  void SetUp() override {
    fs::create_directories(servidor_);
    iniciar_nginx();
    ::setenv("TORVANEL_PASTA_JOGO", pasta_.c_str(), 1);
  }

  // nginx serving the server tree; TORVANEL_JOGO_BASE points at it.
  void iniciar_nginx() {
    OpcoesNginx o;
    o.raiz = servidor_.string();
    nginx_ = std::make_unique<NginxTeste>(o);
    ::setenv("TORVANEL_JOGO_BASE", nginx_->base().c_str(), 1);
  }

  // Publishes `jogo` as version `versao` on the server, as the fixture signer does. Files of
  // earlier versions stay on the server. Returns the list as published.
  jogo::Manifesto publicar(std::uint32_t versao, const Jogo& jogo) {
    const fs::path fontes = t_ / ("fontes-" + std::to_string(++publicacoes_));
    for (const auto& [caminho, bytes] : jogo) {
      fs::create_directories((fontes / caminho).parent_path());
      escrever(fontes / caminho, bytes);
    }
    auto r = assinar::publicar(chave_, fontes, versao, "teste", servidor_);
    if (!r) ADD_FAILURE() << r.error();
    return lista_publicada();
  }

  // Publishes a hand-made list (any order, sizes that may lie) and the stored files given by
  // hash.
  void publicar_lista(std::uint32_t versao, const std::vector<jogo::Arquivo>& entradas,
                      const std::map<std::string, std::string>& por_hash) {
    fs::create_directories(servidor_ / "arquivos");
    const std::string lista = assinar::escrever_lista(versao, "teste", entradas);
    escrever(servidor_ / "manifest.json", lista);
    escrever(servidor_ / "manifest.sig", assinar::assinar(chave_, lista) + "\n");
    for (const auto& [hash, bytes] : por_hash) escrever(servidor_ / "arquivos" / hash, bytes);
  }

  jogo::Manifesto lista_publicada() {
    auto m = jogo::verificar_lista(ler(servidor_ / "manifest.json"), ler(servidor_ / "manifest.sig"));
    if (!m) ADD_FAILURE() << m.error();
    return m ? *m : jogo::Manifesto{};
  }

  fs::path no_servidor(const jogo::Arquivo& a) const { return servidor_ / "arquivos" / a.sha256; }
  fs::path na_loja(const jogo::Arquivo& a) const { return loja_ / a.sha256; }

  shell::Result<std::uint32_t> atualizar() {
    app_.limpar_eventos();
    auto r = jogo::jogo_atualizar(app_, estado_);
    EXPECT_FALSE(estado_.atualizando());
    return r;
  }

  std::vector<jogo::Progresso> progressos() const {
    std::vector<jogo::Progresso> v;
    for (const auto& e : app_.eventos()) {
      EXPECT_EQ(e.nome, "jogo-progresso");
      v.push_back(ler_progresso(e.payload));
    }
    return v;
  }

  // The installed pair is exactly what the server published, and the store holds exactly the
  // files that its list names (plus the sub-folders in `subpastas`), each with its contents.
  void espera_instalado_igual_ao_servidor(const std::set<std::string>& subpastas = {}) {
    const auto m = lista_publicada();
    EXPECT_EQ(ler(pasta_ / "instalado.json"), ler(servidor_ / "manifest.json"));
    EXPECT_EQ(ler(pasta_ / "instalado.sig"), std::string(jogo::aparar_espacos(ler(servidor_ / "manifest.sig"))));
    auto inst = jogo::ler_instalado(pasta_);
    ASSERT_TRUE(inst.has_value());
    EXPECT_EQ(inst->versao, m.versao);
    std::set<std::string> esperado = subpastas;
    for (const auto& a : m.arquivos) {
      esperado.insert(a.sha256);
      EXPECT_EQ(jogo::sha256_hex(ler(na_loja(a))), a.sha256) << a.caminho;
    }
    EXPECT_EQ(nomes(loja_), esperado);
    EXPECT_FALSE(fs::exists(pasta_ / "instalado.json.novo"));
    EXPECT_FALSE(fs::exists(pasta_ / "instalado.sig.novo"));
  }

  PastaTemporaria t_{"torvanel-atualizacao"};
  const fs::path servidor_ = t_ / "servidor";
  const fs::path pasta_ = t_ / "jogo";
  const fs::path loja_ = pasta_ / "arquivos";
  const assinar::Chave chave_ = assinar::chave_de_teste(TORVANEL_FONTE);
  std::unique_ptr<NginxTeste> nginx_;
  AppGravador app_;
  jogo::Estado estado_{"token"};
  int publicacoes_ = 0;
};

}  // namespace teste
