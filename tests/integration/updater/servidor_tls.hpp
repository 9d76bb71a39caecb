// The update server of the tests: a real nginx on 127.0.0.1 serving one folder over https with a
// certificate from a test root made for the run, plus the peers of the refusal cases: a server
// whose certificate comes from a root nobody trusts, one whose certificate names another host,
// and a plain-http one. Keys and certificates are made with the openssl command.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace teste {

inline void sh(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("falhou: " + cmd);
}

inline std::string ler_arquivo(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::uint16_t porta_livre() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0)
    throw std::runtime_error("sem porta livre");
  ::close(s);
  return ntohs(a.sin_port);
}

inline bool aceita(std::uint16_t porta) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(porta);
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// A certificate authority for one run and the server certificates it signs.
class RaizTeste {
 public:
  RaizTeste(std::filesystem::path pasta, const std::string& nome) : pasta_(std::move(pasta)) {
    std::filesystem::create_directories(pasta_);
    sh("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj '/CN=" +
       nome + "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign -keyout " +
       (pasta_ / "raiz.key").string() + " -out " + (pasta_ / "raiz.pem").string() + " 2>/dev/null");
  }
  std::filesystem::path pem() const { return pasta_ / "raiz.pem"; }
  // A server certificate for `nomes` ("IP:127.0.0.1,DNS:localhost"); gives the stem of .pem/.key.
  std::filesystem::path servidor(const std::string& arquivo, const std::string& nomes) const {
    auto base = pasta_ / arquivo;
    sh("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj '/CN=servidor' -keyout " +
       base.string() + ".key -out " + base.string() + ".csr 2>/dev/null");
    std::ofstream(base.string() + ".ext") << "subjectAltName=" << nomes << "\nextendedKeyUsage=serverAuth\n";
    sh("openssl x509 -req -in " + base.string() + ".csr -CA " + pem().string() + " -CAkey " +
       (pasta_ / "raiz.key").string() + " -CAcreateserial -days 2 -extfile " + base.string() +
       ".ext -out " + base.string() + ".pem 2>/dev/null");
    return base;
  }

 private:
  std::filesystem::path pasta_;
};

class ServidorAtualizacao {
 public:
  // Serves `raiz` on four ports: trusted https, https with `estranho` (a certificate the client
  // does not trust), https with `outro_nome` (a trusted root, another host name) and plain http.
  // `extra` goes into every server block.
  ServidorAtualizacao(std::filesystem::path prefixo, std::filesystem::path raiz,
                      std::filesystem::path confiavel, std::filesystem::path estranho,
                      std::filesystem::path outro_nome, std::string extra)
      : prefixo_(std::move(prefixo)) {
    std::filesystem::create_directories(prefixo_);
    for (int tentativa = 0; tentativa < 8; ++tentativa) {
      https_ = porta_livre();
      estranho_ = porta_livre();
      outro_nome_ = porta_livre();
      http_ = porta_livre();
      std::ofstream conf(prefixo_ / "nginx.conf");
      std::string p = prefixo_.string();
      conf << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << p << "/nginx.pid;\n"
           << "error_log " << p << "/error.log warn;\nevents { worker_connections 64; }\nhttp {\n"
           << "  access_log " << p << "/access.log;\n"
           << "  client_body_temp_path " << p << "/cb; proxy_temp_path " << p << "/px;\n"
           << "  fastcgi_temp_path " << p << "/fc; uwsgi_temp_path " << p << "/uw; scgi_temp_path " << p << "/sc;\n"
           << "  default_type application/octet-stream;\n";
      auto bloco = [&](std::uint16_t porta, const std::filesystem::path* cert) {
        conf << "  server {\n    listen 127.0.0.1:" << porta << (cert ? " ssl" : "") << ";\n";
        if (cert)
          conf << "    ssl_certificate " << cert->string() << ".pem;\n    ssl_certificate_key "
               << cert->string() << ".key;\n";
        conf << "    root " << raiz.string() << ";\n    " << extra << "\n  }\n";
      };
      bloco(https_, &confiavel);
      bloco(estranho_, &estranho);
      bloco(outro_nome_, &outro_nome);
      bloco(http_, nullptr);
      conf << "}\n";
      conf.close();
      if (iniciar()) return;
    }
    throw std::runtime_error("nginx não subiu; veja " + (prefixo_ / "error.log").string());
  }
  ~ServidorAtualizacao() { parar(); }
  ServidorAtualizacao(const ServidorAtualizacao&) = delete;
  ServidorAtualizacao& operator=(const ServidorAtualizacao&) = delete;

  std::string https(const std::string& caminho) const { return url("https", https_, caminho); }
  std::string https_estranho(const std::string& caminho) const { return url("https", estranho_, caminho); }
  std::string https_outro_nome(const std::string& caminho) const { return url("https", outro_nome_, caminho); }
  std::string http(const std::string& caminho) const { return url("http", http_, caminho); }
  std::uint16_t porta_http() const { return http_; }

 private:
  static std::string url(const char* esquema, std::uint16_t porta, const std::string& caminho) {
    return std::string(esquema) + "://127.0.0.1:" + std::to_string(porta) + "/" + caminho;
  }

  bool iniciar() {
    std::string p = prefixo_.string();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::execlp("nginx", "nginx", "-p", p.c_str(), "-c", (p + "/nginx.conf").c_str(), "-e",
               (p + "/error.log").c_str(), nullptr);
      ::_exit(127);
    }
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limite) {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      if (aceita(https_) && aceita(estranho_) && aceita(outro_nome_) && aceita(http_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    parar();
    return false;
  }

  void parar() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
  }

  std::filesystem::path prefixo_;
  std::uint16_t https_ = 0, estranho_ = 0, outro_nome_ = 0, http_ = 0;
  pid_t pid_ = -1;
};

}  // namespace teste
