// A launcher that stops in the middle of an update: a real update process killed with SIGKILL
// during a download, and the folder as a stop between the two renames of the commit leaves it.
// In both, the next normal run reaches a consistent, verified installed list.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "cenario.hpp"

namespace teste {
namespace {

class Queda : public Cenario {};

TEST_F(Queda, ProcessoMortoNoMeioDoDownload) {
  const auto v1 = publicar(1, {{"index.html", "v1"}});
  ASSERT_TRUE(atualizar().ok());
  const auto v2 = publicar(2, {{"grande.bin", bytes_variados(8 << 20, 4)}, {"index.html", "v2"}});
  const auto& grande = v2.arquivos[0];

  // The same tree, with stored files sent slowly enough that the kill lands inside the body.
  OpcoesNginx o;
  o.raiz = servidor_.string();
  o.extra = "location /arquivos/ { limit_rate 1m; }";
  NginxTeste lento(o);
  int saida[2];
  ASSERT_EQ(::pipe(saida), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(saida[1], 1);
    ::close(saida[0]);
    ::setenv("TORVANEL_JOGO_BASE", lento.base().c_str(), 1);
    const std::string ferramenta = std::string(TORVANEL_BINARIOS) + "/tools/atualizar/torvanel-atualizar";
    ::execl(ferramenta.c_str(), ferramenta.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(saida[1]);
  // Wait for a chunk event of grande.bin, that is, bytes of it written to the temporary file.
  FILE* f = ::fdopen(saida[0], "r");
  char linha[256];
  jogo::Progresso p{};
  while (std::fgets(linha, sizeof linha, f) != nullptr) {
    std::string s(linha);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    p = ler_progresso(s);
    if (p.arquivo == 1 && p.feito > 0) break;
  }
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  std::fclose(f);
  ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "a atualização terminou antes de morrer";
  ASSERT_LT(p.feito, grande.tamanho);

  // The previous version is still installed and playable; the partial temporary stays.
  auto inst = jogo::ler_instalado(pasta_);
  ASSERT_TRUE(inst.has_value());
  EXPECT_EQ(inst->versao, 1u);
  EXPECT_EQ(ler(loja_ / v1.arquivos[0].sha256), "v1");
  const fs::path temporario = loja_ / (grande.sha256 + ".baixando");
  ASSERT_TRUE(fs::exists(temporario));
  EXPECT_GT(fs::file_size(temporario), 0u);
  EXPECT_LT(fs::file_size(temporario), grande.tamanho);
  EXPECT_FALSE(fs::exists(na_loja(grande)));

  auto r = atualizar();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, 2u);
  espera_instalado_igual_ao_servidor();
}

// Version 1 installed, then the folder exactly as a run that stopped after the first rename of
// version 2's commit leaves it: every file of version 2 stored, the new signature in place
// beside the old list, the new list still under its temporary name.
jogo::Manifesto parar_entre_as_renomeacoes(Cenario& c) {
  c.publicar(1, {{"index.html", "v1"}, {"so-v1.txt", "velho"}});
  EXPECT_TRUE(c.atualizar().ok());
  const auto v2 = c.publicar(2, {{"index.html", "v2"}, {"novo.bin", bytes_variados(50000, 2)}});
  for (const auto& a : v2.arquivos) fs::copy_file(c.no_servidor(a), c.na_loja(a));
  escrever(c.pasta_ / "instalado.json.novo", ler(c.servidor_ / "manifest.json"));
  escrever(c.pasta_ / "instalado.sig", jogo::aparar_espacos(ler(c.servidor_ / "manifest.sig")));
  EXPECT_FALSE(jogo::ler_instalado(c.pasta_)) << "a assinatura nova não confere com a lista velha";
  return v2;
}

TEST_F(Queda, ParadaEntreAsDuasRenomeacoes) {
  const auto v2 = parar_entre_as_renomeacoes(*this);
  auto r = atualizar();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, 2u);
  espera_instalado_igual_ao_servidor();
  EXPECT_EQ(app_.eventos().size(), v2.arquivos.size()) << "tudo já estava guardado";
}

// Offline, the next run still finishes the commit before its first request fails: version 2,
// whose files are all stored, is installed and can be played without the server.
TEST_F(Queda, ParadaEntreAsDuasRenomeacoesDepoisSemServidor) {
  const auto v2 = parar_entre_as_renomeacoes(*this);
  nginx_.reset();
  auto r = atualizar();
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("sem conexão com o servidor do jogo (")) << r.error();
  auto inst = jogo::ler_instalado(pasta_);
  ASSERT_TRUE(inst.has_value());
  EXPECT_EQ(inst->versao, 2u);
  EXPECT_EQ(ler(pasta_ / "instalado.json"), ler(servidor_ / "manifest.json"));
  EXPECT_FALSE(fs::exists(pasta_ / "instalado.json.novo"));
  for (const auto& a : inst->arquivos) EXPECT_EQ(jogo::sha256_hex(ler(na_loja(a))), a.sha256) << a.caminho;
}

}  // namespace
}  // namespace teste
