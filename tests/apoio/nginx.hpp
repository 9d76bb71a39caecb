// A real nginx for tests: serves one folder as static files on 127.0.0.1 and a free port, with
// its prefix, configuration, pid, logs and temporary folders in a temporary folder of its own.
// Runs in the foreground as a single process (so also as root, without switching users) and is
// stopped with the object.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "apoio/pasta_temporaria.hpp"

namespace teste {

// One instance owns one child nginx process and its prefix folder; it cannot be copied, so the
// process is stopped exactly once.
class Nginx {
 public:
  // `extra`: further directives for the server block (e.g. "limit_rate 1m;").
  explicit Nginx(std::filesystem::path raiz, std::string extra = "")
      : raiz_(std::move(raiz)), extra_(std::move(extra)), prefixo_("nginx") {
    // The port from porta_livre is free only until its probe socket closes, so another process may
    // take it first; each try picks a fresh port and rewrites the config, up to 8 tries.
    for (int tentativa = 0; tentativa < 8; ++tentativa) {
      porta_ = porta_livre();
      if (iniciar()) return;
    }
    throw std::runtime_error("nginx não subiu; veja " + (prefixo_ / "error.log").string());
  }
  // The destructor body runs before members are destroyed, so nginx is stopped before prefixo_
  // deletes the folder that holds its logs and pid.
  ~Nginx() { parar(); }
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

  std::uint16_t porta() const { return porta_; }
  // "http://127.0.0.1:<port>/"
  std::string base() const { return "http://127.0.0.1:" + std::to_string(porta_) + "/"; }
  const std::filesystem::path& raiz() const { return raiz_; }
  std::filesystem::path log_acesso() const { return prefixo_ / "access.log"; }

 private:
  // Binding to port 0 on loopback lets the kernel choose an unused port, which getsockname reads
  // back; the socket is then closed so that nginx can bind the port.
  static std::uint16_t porta_livre() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t n = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
      throw std::runtime_error("sem porta livre");
    }
    ::close(s);
    return ntohs(a.sin_port);
  }

  // Serves as the readiness probe: connect succeeds only once nginx is listening on the port.
  static bool aceita_conexao(std::uint16_t porta) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(porta);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
  }

  // "daemon off" and "master_process off" keep nginx as the forked child itself, so pid_ is the
  // process that parar signals and reaps. Every temporary and log path points into the prefix, so
  // nginx writes nowhere else.
  void escrever_configuracao() {
    const std::string p = prefixo_.caminho().string();
    std::ofstream c(prefixo_ / "nginx.conf");
    c << "daemon off;\n"
         "master_process off;\n"
         "worker_processes 1;\n"
         "pid " << p << "/nginx.pid;\n"
         "error_log " << p << "/error.log warn;\n"
         "events { worker_connections 256; }\n"
         "http {\n"
         "  access_log " << p << "/access.log;\n"
         "  client_body_temp_path " << p << "/client_body;\n"
         "  proxy_temp_path " << p << "/proxy;\n"
         "  fastcgi_temp_path " << p << "/fastcgi;\n"
         "  uwsgi_temp_path " << p << "/uwsgi;\n"
         "  scgi_temp_path " << p << "/scgi;\n"
         "  default_type application/octet-stream;\n"
         "  sendfile on;\n"
         "  keepalive_requests 1000000;\n"
         "  keepalive_timeout 120s;\n"
         "  server {\n"
         "    listen 127.0.0.1:" << porta_ << ";\n"
         "    root " << raiz_.string() << ";\n"
         "    " << extra_ << "\n"
         "  }\n"
         "}\n";
  }

  // Returns false when nginx exits early or is not accepting connections within 10 seconds. The
  // constructor then retries with a new port.
  bool iniciar() {
    escrever_configuracao();
    const std::string p = prefixo_.caminho().string();
    const std::string conf = p + "/nginx.conf";
    const std::string erro = p + "/error.log";
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::execlp("nginx", "nginx", "-p", p.c_str(), "-c", conf.c_str(), "-e", erro.c_str(), nullptr);
      ::_exit(127);
    }
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limite) {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {  // it ended: the port was taken, or worse
        pid_ = -1;
        return false;
      }
      if (aceita_conexao(porta_)) return true;
      // Polls every 10 ms until the deadline.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On timeout the child is still running, so it is stopped here before the next try forks
    // another one.
    parar();
    return false;
  }

  // Sends SIGTERM, then checks for exit up to 500 times at 10 ms, about 5 seconds, before SIGKILL
  // and a blocking wait. Either way the child is reaped, and pid_ = -1 makes later calls do
  // nothing.
  void parar() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int st = 0;
    for (int i = 0; i < 500; ++i) {
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
  }

  std::filesystem::path raiz_;
  std::string extra_;
  PastaTemporaria prefixo_;
  std::uint16_t porta_ = 0;
  pid_t pid_ = -1;
};

}  // namespace teste
