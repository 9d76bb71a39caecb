// The download client against real servers on 127.0.0.1: the programmable test server for what
// must happen on cue, nginx for plain static serving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "jogo/digestos.hpp"
#include "jogo/download.hpp"
#include "servers/servidor_teste.hpp"

namespace {

using jogo::AjustesDownload;
using jogo::ClienteDownload;

const std::string kSemConexao = "sem conexão com o servidor do jogo (";
// Whole reads here are of bodies a few megabytes long at most.
constexpr std::size_t kLimite = 16u << 20;
constexpr char kExcedido[] = "corpo grande demais";

AjustesDownload ajustes_teste() {
  AjustesDownload a;
  a.limite_parado = std::chrono::seconds(1);
  a.raizes_extra = teste::raiz_teste_pem();
  return a;
}

ClienteDownload cliente(const std::string& base, const AjustesDownload& a = ajustes_teste()) {
  auto c = ClienteDownload::criar(base, a);
  EXPECT_TRUE(c.ok());
  return std::move(c).value();
}

// The body fetched and read whole, or the error text of the request or of the read.
std::string corpo_ou_erro(ClienteDownload& c, const std::string& endereco) {
  auto r = c.buscar(endereco);
  if (!r) return r.error();
  auto b = r->ler_bytes(kLimite, kExcedido);
  return b ? std::string(b->view()) : b.error();
}

std::string bytes_esperados(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

class Download : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* v :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      unsetenv(v);
    }
    http_ = new teste::ServidorTeste();
  }
  static void TearDownTestSuite() {
    delete http_;
    http_ = nullptr;
  }
  static const std::string& base() { return http_->base(); }
  static teste::ServidorTeste* http_;
};
teste::ServidorTeste* Download::http_ = nullptr;

TEST_F(Download, AsTresLeiturasDoCorpo) {
  auto c = cliente(base());
  const std::string esperado = bytes_esperados(1'000'000);

  auto r = c.buscar(base() + "_/bytes/1000000");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status(), 200);
  auto b = r->ler_bytes(kLimite, kExcedido);
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(b->view(), esperado);

  auto r2 = c.buscar(base() + "_/bytes/1000000");
  ASSERT_TRUE(r2) << r2.error();
  std::string juntos;
  int pedacos = 0;
  for (;;) {
    auto p = r2->proximo_pedaco();
    ASSERT_TRUE(p) << p.error();
    if (!*p) break;
    EXPECT_FALSE((*p)->empty());
    juntos.append(**p);
    ++pedacos;
  }
  EXPECT_EQ(juntos, esperado);
  EXPECT_GT(pedacos, 1);
  auto fim = r2->proximo_pedaco();  // the end stays the end
  ASSERT_TRUE(fim);
  EXPECT_FALSE(*fim);

  // Invalid UTF-8 becomes U+FFFD; nothing else changes.
  auto r3 = c.buscar(base() + "_/utf8-invalido");
  ASSERT_TRUE(r3) << r3.error();
  auto t = r3->ler_texto(kLimite, kExcedido);
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(*t,
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");

  // A chunked body with a trailer, and a body ended by closing the connection.
  EXPECT_EQ(corpo_ou_erro(c, base() + "_/chunked"), "abcdefg");
  EXPECT_EQ(corpo_ou_erro(c, base() + "_/sem-tamanho"), "ate o fim");
}

TEST_F(Download, CabecalhosDoPedidoEAutorizacaoDoUsuarioDoEndereco) {
  auto c = cliente(base());
  const std::string porta = std::to_string(http_->porta());
  EXPECT_EQ(corpo_ou_erro(c, base() + "_/eco"), "GET /_/eco HTTP/1.1\r\nHost: 127.0.0.1:" + porta +
                                                    "\r\nUser-Agent: TORVANEL-launcher\r\nAccept: */*\r\n\r\n");
  // User information leaves the address and goes as Basic authorisation, decoded.
  EXPECT_EQ(corpo_ou_erro(c, "http://us%40r:s%3Aenha@127.0.0.1:" + porta + "/_/eco"),
            "GET /_/eco HTTP/1.1\r\nHost: 127.0.0.1:" + porta +
                "\r\nAuthorization: Basic dXNAcjpzOmVuaGE=\r\nUser-Agent: TORVANEL-launcher\r\nAccept: */*\r\n\r\n");
  // The address is sent in its normalised form.
  EXPECT_EQ(corpo_ou_erro(c, "HTTP://127.0.0.1:" + porta + "/x/../_/./eco?a b"),
            "GET /_/eco?a%20b HTTP/1.1\r\nHost: 127.0.0.1:" + porta +
                "\r\nUser-Agent: TORVANEL-launcher\r\nAccept: */*\r\n\r\n");
}

TEST_F(Download, CorpoComprimidoChegaComoOServidorMandou) {
  auto c = cliente(base());
  const std::string b = corpo_ou_erro(c, base() + "_/gzip");
  ASSERT_GE(b.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(b[1]), 0x8b);
}

TEST_F(Download, StatusForaDe2xxUsaATabelaNuncaAFraseDoServidor) {
  auto c = cliente(base());
  const std::pair<int, std::string> casos[] = {
      {404, "404 Not Found"},
      {509, "509 <unknown status code>"},
      {599, "599 <unknown status code>"},
      {500, "500 Internal Server Error"},
      {418, "418 I'm a teapot"},
      {304, "304 Not Modified"},
      {301, "301 Moved Permanently"},  // a redirect without Location is an answer like any other
  };
  for (const auto& [codigo, texto] : casos) {
    auto r = c.buscar(base() + "_/status/" + std::to_string(codigo));
    ASSERT_FALSE(r) << codigo;
    EXPECT_EQ(r.error(), "o servidor do jogo respondeu " + texto);
  }
  // Any 2xx is a response, its body read like any other.
  auto vazio = c.buscar(base() + "_/vazio");
  ASSERT_TRUE(vazio) << vazio.error();
  EXPECT_EQ(vazio->status(), 204);
  EXPECT_EQ(vazio->ler_bytes(kLimite, kExcedido)->view(), "");
  auto parcial = c.buscar(base() + "_/parcial");
  ASSERT_TRUE(parcial) << parcial.error();
  EXPECT_EQ(parcial->status(), 206);
  EXPECT_EQ(*parcial->ler_texto(kLimite, kExcedido), "parte");
  EXPECT_EQ(corpo_ou_erro(c, base() + "_/status/299"), "x");
}

TEST_F(Download, RedirecionamentosDezSeguemOnzeNao) {
  auto c = cliente(base());
  EXPECT_EQ(corpo_ou_erro(c, base() + "_/redirecionar/10"), "fim");
  EXPECT_EQ(corpo_ou_erro(c, base() + "_/redirecionar/11"),
            kSemConexao + "error following redirect for url (" + base() + "_/redirecionar/1))");
  // Every redirect status, relative targets resolved against the address that answered.
  for (const char* codigo : {"", "301", "303", "307", "308"}) {
    EXPECT_EQ(corpo_ou_erro(c, base() + "_/para" + codigo + "?../_/bytes/3"), bytes_esperados(3)) << codigo;
  }
  // Without https-only a redirect from plain HTTP to another plain HTTP address is followed.
  EXPECT_EQ(corpo_ou_erro(c, base() + "_/para?http://127.0.0.1:" + std::to_string(http_->porta()) + "/_/bytes/2"),
            bytes_esperados(2));
  // A scheme other than http and https is refused, with the target in its serialised form.
  EXPECT_EQ(corpo_ou_erro(c, base() + "_/para?FTP://Exemplo.org:21/a/../b"),
            kSemConexao + "builder error for url (ftp://exemplo.org/b))");
  EXPECT_EQ(corpo_ou_erro(c, base() + "_/para?mailto:eu@exemplo.org"),
            kSemConexao + "builder error for url (mailto:eu@exemplo.org))");
  // A Location that does not parse leaves the redirect as the answer.
  EXPECT_EQ(corpo_ou_erro(c, base() + "_/para?http://%5B::1/"), "o servidor do jogo respondeu 302 Found");
}

TEST_F(Download, EnderecosRecusadosAntesDeConectar) {
  auto c = cliente(base());
  EXPECT_EQ(corpo_ou_erro(c, "https://exa mple.org/manifest.json"), kSemConexao + "builder error)");
  EXPECT_EQ(corpo_ou_erro(c, "https://manifest.json:99999"), kSemConexao + "builder error)");
  EXPECT_EQ(corpo_ou_erro(c, "ftp://exemplo.org/x"), kSemConexao + "builder error for url (ftp://exemplo.org/x))");
  EXPECT_EQ(corpo_ou_erro(c, "data:,oi"), kSemConexao + "builder error for url (data:,oi))");
  auto seguro = cliente("https://127.0.0.1:1/");
  EXPECT_EQ(corpo_ou_erro(seguro, base() + "manifest.json"),
            kSemConexao + "builder error for url (" + base() + "manifest.json))");
}

TEST_F(Download, SemRespostaCompletaEErroAoEnviar) {
  auto c = cliente(base());
  const int fechada = teste::porta_livre();
  const std::string morto = "http://127.0.0.1:" + std::to_string(fechada) + "/manifest.json";
  EXPECT_EQ(corpo_ou_erro(c, morto), kSemConexao + "error sending request for url (" + morto + "))");
  // Name resolution fails (a reserved name).
  EXPECT_EQ(corpo_ou_erro(c, "http://nada.invalid/x"),
            kSemConexao + "error sending request for url (http://nada.invalid/x))");
  for (const char* lixo : {"texto", "codigo", "curto", "vazio", "semfim"}) {
    const std::string e = base() + "_/lixo/" + lixo;
    EXPECT_EQ(corpo_ou_erro(c, e), kSemConexao + "error sending request for url (" + e + "))") << lixo;
  }
  // A response head that never comes: the stall bound ends the wait.
  EXPECT_EQ(corpo_ou_erro(c, base() + "_/nunca"),
            kSemConexao + "error sending request for url (" + base() + "_/nunca))");
  // The base "https://" alone: the list address names a host "manifest.json".
  auto seguro = cliente("https://");
  EXPECT_EQ(corpo_ou_erro(seguro, "https://manifest.json"),
            kSemConexao + "error sending request for url (https://manifest.json/))");
  // A connection that is never accepted: a listening socket whose backlog is full drops the
  // handshake, and the stall bound ends the wait.
  {
    const teste::OuvinteMudo ouvinte(0);
    std::vector<int> cheios;
    for (int i = 0; i < 4; ++i) {
      const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(s, reinterpret_cast<const sockaddr*>(&ouvinte.endereco()), sizeof(sockaddr_in));
      cheios.push_back(s);
    }
    const std::string e = "http://127.0.0.1:" + std::to_string(ouvinte.porta()) + "/manifest.json";
    EXPECT_EQ(corpo_ou_erro(c, e), kSemConexao + "error sending request for url (" + e + "))");
    for (int s : cheios) close(s);
  }
  // The error names the address of the hop that failed.
  EXPECT_EQ(corpo_ou_erro(c, base() + "_/para?" + morto),
            kSemConexao + "error sending request for url (" + morto + "))");
}

TEST_F(Download, CorpoQueFalhaNoMeio) {
  auto c = cliente(base());
  for (const char* rota : {"_/cortado", "_/chunked-quebrado", "_/parado"}) {
    // The same text from each of the three reads.
    for (int leitura = 0; leitura < 3; ++leitura) {
      auto r = c.buscar(base() + rota);
      ASSERT_TRUE(r) << rota << ": " << r.error();
      std::string erro;
      if (leitura == 0) {
        auto b = r->ler_bytes(kLimite, kExcedido);
        ASSERT_FALSE(b) << rota;
        erro = b.error();
      } else if (leitura == 1) {
        auto t = r->ler_texto(kLimite, kExcedido);
        ASSERT_FALSE(t) << rota;
        erro = t.error();
      } else {
        std::size_t recebidos = 0;
        for (;;) {
          auto p = r->proximo_pedaco();
          if (!p) {
            erro = p.error();
            break;
          }
          ASSERT_TRUE(*p) << rota << ": ended without an error";
          recebidos += (*p)->size();
        }
        EXPECT_GT(recebidos, 0u) << rota;
      }
      EXPECT_EQ(erro, "error decoding response body") << rota << " " << leitura;
    }
  }
}

TEST_F(Download, ConexaoReaproveitadaEntrePedidos) {
  auto c = cliente(base());
  // The server answers "<connection number> <request number on that connection>".
  const auto conexao = [](const std::string& s) { return s.substr(0, s.find(' ')); };
  const std::string primeiro = corpo_ou_erro(c, base() + "_/conexao");
  EXPECT_EQ(primeiro, conexao(primeiro) + " 1");
  const std::string a = corpo_ou_erro(c, base() + "_/conexao");
  const std::string b = corpo_ou_erro(c, base() + "_/conexao");
  EXPECT_EQ(a, conexao(primeiro) + " 2");
  EXPECT_EQ(conexao(a), conexao(b));
  EXPECT_NE(a, b);
  // A response dropped unread does not disturb the next request.
  {
    auto largada = c.buscar(base() + "_/bytes/500000");
    ASSERT_TRUE(largada);
  }
  EXPECT_EQ(corpo_ou_erro(c, base() + "_/bytes/10"), bytes_esperados(10));
  // Two clients (two runs) share no connection.
  auto outro = cliente(base());
  EXPECT_NE(conexao(corpo_ou_erro(outro, base() + "_/conexao")), conexao(b));
}

TEST_F(Download, ProxyDasVariaveisDeAmbienteMaiusculas) {
  const std::string morto = "http://127.0.0.1:" + std::to_string(teste::porta_livre()) + "/";
  setenv("HTTP_PROXY", base().c_str(), 1);
  {
    auto c = cliente(morto);
    EXPECT_EQ(corpo_ou_erro(c, morto + "manifest.json"), "proxy " + morto + "manifest.json");
  }
  setenv("NO_PROXY", "127.0.0.1", 1);
  {
    auto c = cliente(morto);
    EXPECT_EQ(corpo_ou_erro(c, morto + "manifest.json"),
              kSemConexao + "error sending request for url (" + morto + "manifest.json))");
  }
  unsetenv("NO_PROXY");
  unsetenv("HTTP_PROXY");
  // ALL_PROXY serves a scheme without its own variable; a dead proxy is a failure to send.
  setenv("all_proxy", morto.c_str(), 1);
  {
    auto c = cliente(base());
    EXPECT_EQ(corpo_ou_erro(c, base() + "_/bytes/1"),
              kSemConexao + "error sending request for url (" + base() + "_/bytes/1))");
  }
  unsetenv("all_proxy");
}

class DownloadTls : public Download {
 protected:
  static void SetUpTestSuite() {
    Download::SetUpTestSuite();
    teste::OpcoesServidor o;
    o.tls = true;
    https_ = new teste::ServidorTeste(o);
  }
  static void TearDownTestSuite() {
    delete https_;
    https_ = nullptr;
    Download::TearDownTestSuite();
  }
  static teste::ServidorTeste* https_;
};
teste::ServidorTeste* DownloadTls::https_ = nullptr;

TEST_F(DownloadTls, HttpsSoHttp11ERedirecionamentoParaHttpRecusado) {
  auto c = cliente(https_->base());
  EXPECT_EQ(corpo_ou_erro(c, https_->base() + "_/bytes/5"), bytes_esperados(5));
  // The server would take h2; the client offers only http/1.1.
  EXPECT_EQ(corpo_ou_erro(c, https_->base() + "_/alpn"), "http/1.1");
  EXPECT_EQ(corpo_ou_erro(c, https_->base() + "_/redirecionar/3"), "fim");
  const std::string alvo = base() + "_/bytes/5";
  EXPECT_EQ(corpo_ou_erro(c, https_->base() + "_/para?" + alvo),
            kSemConexao + "error following redirect for url (" + alvo + "))");
  EXPECT_EQ(corpo_ou_erro(c, https_->base() + "_/para?ftp://exemplo.org/"),
            kSemConexao + "error following redirect for url (ftp://exemplo.org/))");
}

TEST_F(DownloadTls, HttpsPeloProxyDeHTTPS_PROXY) {
  auto direto = cliente(base());
  const int antes = std::stoi(corpo_ou_erro(direto, base() + "_/tuneis"));
  setenv("HTTPS_PROXY", base().c_str(), 1);
  auto c = cliente(https_->base());
  unsetenv("HTTPS_PROXY");
  EXPECT_EQ(corpo_ou_erro(c, https_->base() + "_/bytes/5"), bytes_esperados(5));
  EXPECT_EQ(corpo_ou_erro(c, https_->base() + "_/alpn"), "http/1.1");
  EXPECT_EQ(std::stoi(corpo_ou_erro(direto, base() + "_/tuneis")), antes + 1);  // one tunnel, reused
}

TEST_F(DownloadTls, CertificadoNaoConfiavelOuDeOutroHost) {
  // Only the built-in roots: the test root is not among them outside the test build.
  AjustesDownload so_embutidas;
  so_embutidas.limite_parado = std::chrono::seconds(5);
  auto c = cliente(https_->base(), so_embutidas);
  const std::string e = https_->base() + "_/bytes/1";
#ifdef TORVANEL_TESTE
  EXPECT_EQ(corpo_ou_erro(c, e), bytes_esperados(1));
#else
  EXPECT_EQ(corpo_ou_erro(c, e), kSemConexao + "error sending request for url (" + e + "))");
#endif
  // A certificate that no root signed.
  teste::OpcoesServidor o;
  o.tls = true;
  o.certificado = (teste::fixtures_download() / "autoassinado.pem").string();
  o.chave = (teste::fixtures_download() / "autoassinado.key").string();
  teste::ServidorTeste proprio(o);
  auto c2 = cliente(proprio.base());
  const std::string e2 = proprio.base() + "_/bytes/1";
  EXPECT_EQ(corpo_ou_erro(c2, e2), kSemConexao + "error sending request for url (" + e2 + "))");
  // The right root, the wrong name: the certificate is for 127.0.0.1 only.
  const std::string e3 = "https://localhost:" + std::to_string(https_->porta()) + "/_/bytes/1";
  auto c3 = cliente("https://localhost/");
  EXPECT_EQ(corpo_ou_erro(c3, e3), kSemConexao + "error sending request for url (" + e3 + "))");
}

// nginx: a static tree, a large file streamed chunk by chunk, its 404, over HTTP and HTTPS.
TEST(DownloadNginx, ArquivosEstaticos) {
  teste::PastaTemporaria raiz;
  std::filesystem::create_directories(raiz.caminho() / "jogo/arquivos");
  const std::string grande = bytes_esperados(8 * 1024 * 1024 + 13);
  const std::string nome = jogo::sha256_hex(grande);
  std::ofstream(raiz.caminho() / "jogo/arquivos" / nome, std::ios::binary) << grande;
  std::ofstream(raiz.caminho() / "jogo/manifest.json", std::ios::binary) << "{\"versao\":1}";
  for (bool tls : {false, true}) {
    teste::NginxTeste n({.raiz = raiz.caminho().string(), .tls = tls});
    const std::string base = n.base() + "jogo/";
    auto c = cliente(base);
    EXPECT_EQ(corpo_ou_erro(c, base + "manifest.json"), "{\"versao\":1}");
    auto r = c.buscar(base + "arquivos/" + nome);
    ASSERT_TRUE(r) << r.error();
    jogo::Sha256 h;
    std::uint64_t total = 0;
    for (;;) {
      auto p = r->proximo_pedaco();
      ASSERT_TRUE(p) << p.error();
      if (!*p) break;
      h.atualizar(**p);
      total += (*p)->size();
    }
    EXPECT_EQ(total, grande.size());
    EXPECT_EQ(h.fim(), nome);
    EXPECT_EQ(corpo_ou_erro(c, base + "arquivos/" + std::string(64, '0')),
              "o servidor do jogo respondeu 404 Not Found");
    EXPECT_EQ(corpo_ou_erro(c, base + "manifest.sig"), "o servidor do jogo respondeu 404 Not Found");
  }
}

}  // namespace
