// The self-update against real peers: nginx over TLS with a test root, packages signed by
// Debian's minisign, real files in a folder that plays the executable's.
#include <gtest/gtest.h>

#include <sodium.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "apoio/arquivos_pasta.hpp"
#include "apoio/updater_teste.hpp"
#include "integration/updater/servidores.hpp"
#include "shell/core/curl.hpp"
#include "shell/plugins/updater/self_update.hpp"

namespace fs = std::filesystem;
namespace u = shell::updater;

namespace {

const fs::path kFonte = TORVANEL_FONTE;
const fs::path kChave = kFonte / "tests/fixtures/chaves/updater.key";

std::string json_texto(const std::string& s) {
  std::string o = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\')
      o += '\\', o += c;
    else if (c == '\n')
      o += "\\n";
    else
      o += c;
  }
  return o + "\"";
}

// A plain GET straight to `url` (no proxy): the body.
std::string corpo_direto(const std::string& url) {
  std::string corpo;
  auto h = shell::curl::new_easy();
  shell::curl::Options o(h.get());
  o.set(CURLOPT_URL, url.c_str()).set(CURLOPT_PROXY, "").set(CURLOPT_WRITEDATA, &corpo);
  o.set(
      CURLOPT_WRITEFUNCTION, +[](char* d, std::size_t, std::size_t n, void* s) {
        static_cast<std::string*>(s)->append(d, n);
        return n;
      });
  EXPECT_TRUE(o.ok() && curl_easy_perform(h.get()) == CURLE_OK) << url;
  return corpo;
}

}  // namespace

class RealUpdater : public ::testing::Test {
 protected:
  static inline fs::path base_;
  static inline fs::path www_;
  static inline std::unique_ptr<teste::ServidoresAtualizacao> servidor_;
  static inline std::string raiz_pem_;
  static inline std::unique_ptr<teste::ServidorTeste> sem_fim_;  // behind nginx at /sem-fim/ and /pista/

  static void SetUpTestSuite() {
    std::string modelo = (fs::temp_directory_path() / "torvanel-updater-XXXXXX").string();
    base_ = ::mkdtemp(modelo.data());
    www_ = base_ / "www";
    fs::create_directories(www_);
    raiz_pem_ = teste::raiz_teste_pem();

    sem_fim_ = std::make_unique<teste::ServidorTeste>();
    std::string extra = "location /sem-fim/ { proxy_pass " + sem_fim_->base() +
                        "_/sem-fim/p/; proxy_buffering off; }\n"
                        "    location /pista/ { proxy_pass " +
                        sem_fim_->base() +
                        "_/; proxy_buffering off; }\n"
                        "    location /sem-tamanho/ { alias " +
                        www_.string() +
                        "/; sub_filter 'nunca-aparece' ''; sub_filter_types *; sub_filter_once off; }\n"
                        "    location = /volta-http { return 302 http://127.0.0.1:$server_port/pacote-novo; }";
    servidor_ = std::make_unique<teste::ServidoresAtualizacao>(www_, extra);

    // The packages, signed by the real minisign.
    auto assinar = [](const fs::path& chave, const fs::path& arquivo, const fs::path& sig, const std::string& opcoes) {
      teste::sh("minisign -S -q " + opcoes + " -s " + chave.string() + " -m " + arquivo.string() + " -x " +
                sig.string() + " -t 'torvanel 0.141.0' </dev/null");
    };
    // The release tool signs the new version and writes its manifest.
    teste::escrever(www_ / "pacote-novo", teste::programa("0.141.0"));
    teste::sh((kFonte / "tools/updater/publicar").string() + " " + (www_ / "pacote-novo").string() + " 0.141.0 " +
              servidor_->https("pacote-novo") + " " + kChave.string() + " 'Correções e novidades' " + www_.string() +
              " </dev/null >/dev/null");
    // Changed after signing: one byte of the padding.
    std::string mudado = teste::programa("0.141.0");
    mudado[mudado.size() - 100] = '!';
    teste::escrever(www_ / "pacote-mudado", mudado);
    fs::copy_file(www_ / "pacote-novo.minisig", www_ / "pacote-mudado.minisig");
    teste::sh("minisign -G -W -p " + (base_ / "outra.pub").string() + " -s " + (base_ / "outra.key").string() +
              " </dev/null >/dev/null");
    fs::copy_file(www_ / "pacote-novo", www_ / "pacote-outra");
    assinar(base_ / "outra.key", www_ / "pacote-outra", www_ / "pacote-outra.minisig", "");
    fs::copy_file(www_ / "pacote-novo", www_ / "pacote-legado");
    assinar(kChave, www_ / "pacote-legado", www_ / "pacote-legado.minisig", "-l");

    auto manifesto = [](const std::string& nome, const std::string& versao, const std::string& url,
                        const std::string& pacote, const char* plataforma = "linux-x86_64") {
      std::string sig = teste::ler(www_ / (pacote + ".minisig"));
      teste::escrever(www_ / nome,
                      "{\"version\":\"" + versao +
                          "\",\"notes\":\"Novidades\\ndesta versão\",\"pub_date\":\"2026-12-01T10:00:00Z\","
                          "\"platforms\":{\"" +
                          plataforma + "\":{\"url\":" + json_texto(url) + ",\"signature\":" + json_texto(sig) + "}}}");
    };
    const auto& s = *servidor_;
    manifesto("igual.json", "0.140.1", s.https("pacote-novo"), "pacote-novo");
    manifesto("menor.json", "0.139.9", s.https("pacote-novo"), "pacote-novo");
    manifesto("pre.json", "0.140.1-rc.1", s.https("pacote-novo"), "pacote-novo");
    manifesto("sem-plataforma.json", "0.141.0", s.https("pacote-novo"), "pacote-novo", "windows-x86_64");
    manifesto("pacote-http.json", "0.141.0", s.url_http("pacote-novo"), "pacote-novo");
    manifesto("mudado.json", "0.141.0", s.https("pacote-mudado"), "pacote-mudado");
    manifesto("outra.json", "0.141.0", s.https("pacote-outra"), "pacote-outra");
    manifesto("legado.json", "0.141.0", s.https("pacote-legado"), "pacote-legado");
    manifesto("volta-http.json", "0.141.0", s.https("volta-http"), "pacote-novo");
    manifesto("pacote-sumiu.json", "0.141.0", s.https("nao-existe"), "pacote-novo");
    manifesto("sem-tamanho.json", "0.141.0", s.https("sem-tamanho/pacote-novo"), "pacote-novo");
    teste::escrever(www_ / "quebrado.json", "{\"version\": \"0.141.0\",");
  }

  static void TearDownTestSuite() {
    servidor_.reset();
    sem_fim_.reset();
    std::error_code ec;
    fs::remove_all(base_, ec);
  }

  static u::Updater updater(const std::string& endpoint, std::uint64_t max_pacote = u::kMaxPackageBytes,
                            std::chrono::milliseconds limite_parado = shell::curl::kStallLimit) {
    u::UpdaterSettings cfg;
    cfg.https.stall_limit = limite_parado;
    cfg.max_package_bytes = max_pacote;
    cfg.endpoint = endpoint;
    cfg.pubkey = teste::pubkey_dev();
    cfg.current_version = "0.140.1";
    cfg.https.trust_pem = raiz_pem_;
    return u::Updater(cfg);
  }

  // The manifest of the new version under the name `nome`, its package at `pacote` instead: its
  // address.
  static std::string com_pacote(const std::string& nome, const std::string& pacote) {
    std::string m = teste::ler(www_ / "latest.json");
    const std::string url = servidor_->https("pacote-novo");
    m.replace(m.find(url), url.size(), pacote);
    teste::escrever(www_ / nome, m);
    return servidor_->https(nome);
  }

  // A folder holding the running launcher of version 0.140.1.
  struct Instalacao {
    fs::path pasta, exe;
    explicit Instalacao(const std::string& nome) : pasta(base_ / ("inst-" + nome)), exe(pasta / "torvanel") {
      fs::remove_all(pasta);
      fs::create_directories(pasta);
      teste::escrever(exe, teste::programa("0.140.1"));
      fs::permissions(exe, fs::perms(0755));
    }
  };
};

TEST_F(RealUpdater, CheckOffersOnlyAHigherVersion) {
  const auto& s = *servidor_;
  struct Caso {
    std::string endpoint;
    bool tem_atualizacao;
  } casos[] = {
      {s.https("igual.json"), false},
      {s.https("menor.json"), false},
      {s.https("pre.json"), false},  // a pre-release of the running version ranks below it
      {s.https("latest.json"), true},
  };
  for (const auto& c : casos) {
    auto r = updater(c.endpoint).check();
    ASSERT_TRUE(r) << c.endpoint << ": " << r.error();
    EXPECT_EQ(r->has_value(), c.tem_atualizacao) << c.endpoint;
  }
  auto r = updater(s.https("latest.json")).check();
  ASSERT_TRUE(r && *r);
  const u::Update& up = **r;
  EXPECT_EQ(up.version, "0.141.0");
  EXPECT_EQ(up.current_version, "0.140.1");
  EXPECT_EQ(up.notes, "Correções e novidades");
  ASSERT_TRUE(up.pub_date);
  EXPECT_EQ(up.pub_date->size(), 20u) << *up.pub_date;  // "2026-12-01T10:00:00Z"
  EXPECT_EQ(up.pub_date->back(), 'Z');
  EXPECT_EQ(up.package.url, s.https("pacote-novo"));
}

TEST_F(RealUpdater, CheckSaysWhatFailed) {
  const auto& s = *servidor_;
  struct Caso {
    std::string endpoint;
    std::string erro;
  } casos[] = {
      {s.https("quebrado.json"), "the update manifest does not read"},
      {s.https("sem-plataforma.json"), "the update manifest has no entry for linux-x86_64"},
      {s.https("pacote-http.json"), "the update package address is not https: http://"},
      {s.https("nao-existe.json"), "the update server answered 404 Not Found"},
      {s.url_http("latest.json"), "the update address is not https: http://"},
      {s.https_estranho("latest.json"), "no answer from the update server (SSL peer certificate"},
      {s.https_outro_nome("latest.json"), "no answer from the update server (SSL peer certificate"},
      {"https://127.0.0.1:" + std::to_string(teste::porta_livre()) + "/latest.json",
       "no answer from the update server (Couldn't connect to server)"},
  };
  for (const auto& c : casos) {
    auto r = updater(c.endpoint).check();
    ASSERT_FALSE(r) << c.endpoint;
    EXPECT_EQ(r.error().rfind(c.erro, 0), 0u) << c.endpoint << ": " << r.error();
  }
}

TEST_F(RealUpdater, DownloadsAndInstallsWithTheEventsInOrder) {
  struct Caso {
    const char* manifesto;
    bool com_tamanho;
  } casos[] = {{"latest.json", true}, {"sem-tamanho.json", false}};
  const std::uint64_t tamanho = teste::programa("0.141.0").size();
  for (const auto& c : casos) {
    Instalacao inst(c.manifesto);
    auto up = updater(servidor_->https(c.manifesto)).check();
    ASSERT_TRUE(up && *up) << c.manifesto;
    std::vector<std::string> ordem;
    std::optional<std::uint64_t> anunciado;
    std::uint64_t recebido = 0;
    std::size_t pedacos = 0;
    u::DownloadEvents ev;
    ev.started = [&](std::optional<std::uint64_t> n) {
      ordem.push_back("Started");
      anunciado = n;
    };
    ev.chunk = [&](std::size_t n) {
      if (ordem.back() != "Progress") ordem.push_back("Progress");
      recebido += n;
      ++pedacos;
    };
    auto r = updater(servidor_->https(c.manifesto)).download_and_install(**up, ev, inst.exe);
    ASSERT_TRUE(r) << c.manifesto << ": " << r.error();
    EXPECT_EQ(ordem, (std::vector<std::string>{"Started", "Progress"})) << c.manifesto;
    EXPECT_EQ(anunciado, c.com_tamanho ? std::optional<std::uint64_t>(tamanho) : std::nullopt) << c.manifesto;
    EXPECT_EQ(recebido, tamanho);
    EXPECT_GT(pedacos, 1u);
    EXPECT_EQ(teste::rodar(inst.exe), "0.141.0\n") << c.manifesto;
    EXPECT_EQ(teste::nomes(inst.pasta), std::set<std::string>{"torvanel"});
  }
}

TEST_F(RealUpdater, RefusedPackageChangesNothing) {
  struct Caso {
    const char* manifesto;
    std::string erro;
  } casos[] = {
      {"mudado.json", "the update's signature does not match the downloaded file"},
      {"outra.json", "the update is signed by another key than the configured one"},
      {"legado.json", "the update signature is a legacy (not prehashed) minisign signature"},
      {"volta-http.json", "no answer from the update server ("},
      {"pacote-sumiu.json", "the update server answered 404 Not Found"},
  };
  for (const auto& c : casos) {
    Instalacao inst(c.manifesto);
    auto up = updater(servidor_->https(c.manifesto)).check();
    ASSERT_TRUE(up && *up) << c.manifesto;
    auto r = updater(servidor_->https(c.manifesto)).download_and_install(**up, {}, inst.exe);
    ASSERT_FALSE(r) << c.manifesto;
    EXPECT_EQ(r.error().rfind(c.erro, 0), 0u) << c.manifesto << ": " << r.error();
    EXPECT_EQ(teste::rodar(inst.exe), "0.140.1\n") << c.manifesto;
    EXPECT_EQ(teste::nomes(inst.pasta), std::set<std::string>{"torvanel"}) << c.manifesto;
  }
}

TEST_F(RealUpdater, UnwritableExecutableFolderFailsCleanly) {
  Instalacao inst("sem-escrita");
  auto up = updater(servidor_->https("latest.json")).check();
  ASSERT_TRUE(up && *up);
  fs::permissions(inst.pasta, fs::perms(0755));
  fs::permissions(base_, fs::perms(0755));
  if (geteuid() != 0) fs::permissions(inst.pasta, fs::perms(0555));
  pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    // As an ordinary user; root could write anywhere.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    auto r = updater(servidor_->https("latest.json")).download_and_install(**up, {}, inst.exe);
    _exit(!r && r.error() == "Permission denied (os error 13)" ? 0 : 1);
  }
  int st = 0;
  waitpid(filho, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(teste::rodar(inst.exe), "0.140.1\n");
  EXPECT_EQ(teste::nomes(inst.pasta), std::set<std::string>{"torvanel"});
}

TEST_F(RealUpdater, EndlessPackageStopsAtTheBoundAndLeavesNoFile) {
  // The package address answers with a body that never ends.
  const std::string endpoint = com_pacote("sem-fim.json", servidor_->https("sem-fim/p"));
  Instalacao inst("sem-fim");
  auto up = updater(endpoint).check();
  ASSERT_TRUE(up && *up);
  std::uint64_t recebido = 0;
  u::DownloadEvents ev;
  ev.chunk = [&](std::size_t n) { recebido += n; };
  auto r = updater(endpoint, 3u << 20).download_and_install(**up, ev, inst.exe);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the update server's answer is larger than 3145728 bytes");
  EXPECT_LE(recebido, 3u << 20);
  EXPECT_EQ(teste::rodar(inst.exe), "0.140.1\n");
  EXPECT_EQ(teste::nomes(inst.pasta), std::set<std::string>{"torvanel"});
}

TEST_F(RealUpdater, StalledServerEndsAtTheBoundAndLeavesNoFile) {
  // The stall rule of every download: no byte for the bound, connecting included, ends the
  // request as a timeout.
  constexpr auto kLimite = std::chrono::milliseconds(500);
  const std::string kTempo = "no answer from the update server (Timeout was reached)";
  // A listening socket that nobody accepts from: the TLS handshake never gets an answer.
  const teste::OuvinteMudo ouvinte(8);
  const std::string mudo = "https://127.0.0.1:" + std::to_string(ouvinte.porta()) + "/latest.json";
  auto medir = [&](const std::function<shell::Result<void>()>& pedir, const std::string& o_que) {
    const auto inicio = std::chrono::steady_clock::now();
    auto r = pedir();
    const auto passou = std::chrono::steady_clock::now() - inicio;
    ASSERT_FALSE(r) << o_que;
    EXPECT_EQ(r.error(), kTempo) << o_que;
    EXPECT_GE(passou, kLimite) << o_que;
    EXPECT_LT(passou, std::chrono::seconds(20)) << o_que;
  };
  // The manifest: in the handshake, before the response head, in the body.
  for (const std::string& endpoint : {mudo, servidor_->https("pista/nunca"), servidor_->https("pista/parado")}) {
    medir(
        [&]() -> shell::Result<void> {
          auto r = updater(endpoint, u::kMaxPackageBytes, kLimite).check();
          if (!r) return shell::error(r.take_error());
          return {};
        },
        endpoint);
  }
  // The package, whose body stops after a few bytes: no staged file stays.
  const std::string endpoint = com_pacote("parado.json", servidor_->https("pista/parado"));
  Instalacao inst("parado");
  auto up = updater(endpoint).check();
  ASSERT_TRUE(up && *up);
  medir([&] { return updater(endpoint, u::kMaxPackageBytes, kLimite).download_and_install(**up, {}, inst.exe); },
        "package");
  EXPECT_EQ(teste::rodar(inst.exe), "0.140.1\n");
  EXPECT_EQ(teste::nomes(inst.pasta), std::set<std::string>{"torvanel"});
}

TEST_F(RealUpdater, GoesThroughTheProxyOfTheProgramsRule) {
  // The platform's proxy settings, read as for the game downloads: an empty https_proxy counts
  // as unset, so HTTPS_PROXY holds.
  teste::ServidorTeste proxy;
  const int antes = std::stoi(corpo_direto(proxy.base() + "_/tuneis"));
  setenv("https_proxy", "", 1);
  setenv("HTTPS_PROXY", proxy.base().c_str(), 1);
  auto r = updater(servidor_->https("latest.json")).check();
  unsetenv("https_proxy");
  unsetenv("HTTPS_PROXY");
  ASSERT_TRUE(r && *r) << (r ? "" : r.error());
  EXPECT_EQ(std::stoi(corpo_direto(proxy.base() + "_/tuneis")), antes + 1);
}
