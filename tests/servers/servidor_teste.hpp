// Test fixtures for the download client and the update task (tests/ or tests/servers on the
// include path): the programmable test server
// (tests/servers/servidor_teste.py, its cues are listed there) and a real nginx, each on 127.0.0.1
// and an ephemeral port, started by the constructor and stopped by the destructor.
//
//   teste::ServidorTeste s;                          // plain HTTP, cues only
//   teste::ServidorTeste s({.raiz = dir});          // also serves the files below `dir`
//   teste::ServidorTeste s({.tls = true});          // HTTPS, certificate of the test root
//   s.base()  -> "http://127.0.0.1:<port>/"  (or "https://127.0.0.1:<port>/")
//
//   teste::NginxTeste n({.raiz = dir});             // nginx serving `dir`, same base()
//
// The test root (tests/fixtures/download/raiz-teste.pem) is built into the client only in the
// test build (TORVANEL_TESTE); any build can pass it in AjustesDownload::raizes_extra, which
// raiz_teste_pem() reads.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "../apoio/arquivos_pasta.hpp"
#include "../apoio/pasta_temporaria.hpp"
#include "processo_teste.hpp"

#ifndef TORVANEL_FONTE
#error "TORVANEL_FONTE must name the source tree"
#endif

namespace teste {

inline std::filesystem::path fixtures_download() {
  return std::filesystem::path(TORVANEL_FONTE) / "tests" / "fixtures" / "download";
}

inline std::string raiz_teste_pem() { return ler(fixtures_download() / "raiz-teste.pem"); }

struct OpcoesServidor {
  std::string raiz;         // folder whose files are served ("" for none)
  bool tls = false;         // HTTPS with tests/fixtures/download/servidor.pem (test root, IP 127.0.0.1)
  std::string certificado;  // another certificate and key instead (with tls)
  std::string chave;
};

class ServidorTeste {
 public:
  explicit ServidorTeste(const OpcoesServidor& o = {}) {
    // Debian's interpreter when present: version managers' shims can take seconds to start.
    const char* python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    std::vector<std::string> argv{python,
                                  (std::filesystem::path(TORVANEL_FONTE) / "tests/servers/servidor_teste.py").string()};
    if (!o.raiz.empty()) {
      argv.push_back("--raiz");
      argv.push_back(o.raiz);
    }
    if (o.tls) {
      argv.push_back("--tls");
      argv.push_back(o.certificado.empty() ? (fixtures_download() / "servidor.pem").string() : o.certificado);
      argv.push_back(o.chave.empty() ? (fixtures_download() / "servidor.key").string() : o.chave);
    }
    processo_.iniciar(argv);
    const std::string l = processo_.linha();
    if (!l.starts_with("porta ")) throw std::runtime_error("test server: " + l);
    porta_ = std::stoi(l.substr(6));
    base_ = std::string(o.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(porta_) + "/";
  }

  int porta() const { return porta_; }
  const std::string& base() const { return base_; }

 private:
  Processo processo_;
  int porta_ = 0;
  std::string base_;
};

// A port that was free a moment ago (for servers that cannot report the port they bound).
inline int porta_livre() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    close(s);
    throw std::runtime_error("no free port");
  }
  close(s);
  return ntohs(a.sin_port);
}

inline bool aceita_conexao(int porta) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(porta));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// A socket listening on 127.0.0.1, on an ephemeral port, that never accepts. With room in its
// backlog a client's connection is made and then nothing answers; with a backlog of 0 whose queue
// is full the connection itself is never made. Closed when the object goes.
class OuvinteMudo {
 public:
  explicit OuvinteMudo(int backlog) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    endereco_.sin_family = AF_INET;
    endereco_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof endereco_;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&endereco_), sizeof endereco_) != 0 ||
        listen(fd_, backlog) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&endereco_), &n) != 0) {
      if (fd_ >= 0) close(fd_);
      throw std::runtime_error("no listening socket");
    }
  }
  OuvinteMudo(const OuvinteMudo&) = delete;
  OuvinteMudo& operator=(const OuvinteMudo&) = delete;
  ~OuvinteMudo() { close(fd_); }

  const sockaddr_in& endereco() const { return endereco_; }
  int porta() const { return ntohs(endereco_.sin_port); }

 private:
  int fd_;
  sockaddr_in endereco_{};
};

// Every member has its own initialiser, so that designated initialisers may leave any of them out.
struct OpcoesNginx {
  std::string raiz{};  // the folder served at "/"
  bool tls = false;    // HTTPS with the test root's server certificate
  int keepalive_requests = 100000;
  std::string extra{};        // further directives for the server block (e.g. a location with limit_rate)
  std::string certificado{};  // another certificate and key instead (with tls)
  std::string chave{};
};

// nginx in the foreground (daemon off) with every path in a temporary prefix.
class NginxTeste {
 public:
  explicit NginxTeste(const OpcoesNginx& o) {
    const auto& p = prefixo_.caminho();
    std::filesystem::create_directories(p / "logs");
    std::filesystem::create_directories(p / "temp");
    // nginx's workers may run as another user: let them through the temporary folders.
    std::filesystem::permissions(
        p, std::filesystem::perms::all & ~std::filesystem::perms::others_write & ~std::filesystem::perms::group_write);
    for (int tentativa = 0; tentativa < 5; ++tentativa) {
      porta_ = porta_livre();
      std::ofstream c(p / "nginx.conf");
      c << "daemon off;\nmaster_process on;\nworker_processes 1;\n"
        << (geteuid() == 0 ? "user root;\n" : "") << "pid " << (p / "nginx.pid").string() << ";\n"
        << "error_log " << (p / "logs/error.log").string() << " warn;\n"
        << "events { worker_connections 256; }\n"
        << "http {\n  access_log off;\n  default_type application/octet-stream;\n"
        << "  client_body_temp_path " << (p / "temp/body").string() << ";\n"
        << "  proxy_temp_path " << (p / "temp/proxy").string() << ";\n"
        << "  fastcgi_temp_path " << (p / "temp/fastcgi").string() << ";\n"
        << "  uwsgi_temp_path " << (p / "temp/uwsgi").string() << ";\n"
        << "  scgi_temp_path " << (p / "temp/scgi").string() << ";\n"
        << "  sendfile on;\n  keepalive_requests " << o.keepalive_requests << ";\n"
        << "  server {\n    listen 127.0.0.1:" << porta_ << (o.tls ? " ssl" : "") << ";\n";
      if (o.tls) {
        c << "    ssl_certificate "
          << (o.certificado.empty() ? (fixtures_download() / "servidor.pem").string() : o.certificado) << ";\n"
          << "    ssl_certificate_key " << (o.chave.empty() ? (fixtures_download() / "servidor.key").string() : o.chave)
          << ";\n";
      }
      c << "    root " << o.raiz << ";\n    " << o.extra << "\n  }\n}\n";
      c.close();
      processo_ = std::make_unique<Processo>(std::vector<std::string>{
          "nginx", "-p", p.string(), "-c", (p / "nginx.conf").string(), "-e", (p / "logs/error.log").string()});
      for (int i = 0; i < 250 && processo_->vivo(); ++i) {
        if (aceita_conexao(porta_)) {
          base_ = std::string(o.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(porta_) + "/";
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      processo_.reset();  // the port was taken meanwhile, or nginx failed: try again
    }
    throw std::runtime_error("nginx did not start: " + ler(p / "logs/error.log"));
  }

  int porta() const { return porta_; }
  const std::string& base() const { return base_; }

 private:
  PastaTemporaria prefixo_;
  std::unique_ptr<Processo> processo_;
  int porta_ = 0;
  std::string base_;
};

}  // namespace teste
