// A child process for test fixtures: started with posix_spawn, its standard output readable line by
// line, stopped (SIGTERM, then SIGKILL) and reaped when the object goes.
//
// Options: the child's standard error into a file, and a standard output pipe of a given capacity
// (a child that writes more than that while nobody reads it waits in its write: a test can hold a
// child at a point of its output that way).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace teste {

struct OpcoesProcesso {
  std::string erros{};  // file that receives the child's standard error ("": the test's own)
  int tubo = 0;         // capacity of the standard output pipe in bytes (0: the system's default)
};

class Processo {
 public:
  Processo() = default;
  explicit Processo(const std::vector<std::string>& argv) { iniciar(argv); }
  Processo(const Processo&) = delete;
  Processo& operator=(const Processo&) = delete;
  ~Processo() { parar(); }

  void iniciar(const std::vector<std::string>& argv, const OpcoesProcesso& o = {}) {
    int tubo[2];
    if (pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (o.tubo > 0 && fcntl(tubo[1], F_SETPIPE_SZ, o.tubo) < 0) throw std::runtime_error("F_SETPIPE_SZ");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, tubo[1], 1);
    if (!o.erros.empty())
      posix_spawn_file_actions_addopen(&acoes, 2, o.erros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int r = posix_spawnp(&pid_, args[0], &acoes, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(tubo[1]);
    if (r != 0) {
      close(tubo[0]);
      pid_ = -1;
      throw std::runtime_error("could not start " + argv[0]);
    }
    saida_ = tubo[0];
  }

  // The next line of the child's standard output, without its newline; throws after `limite`
  // or when the output ends.
  std::string linha(std::chrono::milliseconds limite = std::chrono::seconds(20)) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    for (;;) {
      if (auto p = buffer_.find('\n'); p != std::string::npos) {
        std::string l = buffer_.substr(0, p);
        buffer_.erase(0, p + 1);
        return l;
      }
      const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now());
      if (resta.count() <= 0) throw std::runtime_error("no output from the child in time");
      pollfd pfd{saida_, POLLIN, 0};
      if (poll(&pfd, 1, static_cast<int>(resta.count())) <= 0) continue;
      char b[512];
      const ssize_t n = read(saida_, b, sizeof b);
      if (n <= 0) throw std::runtime_error("the child's output ended");
      buffer_.append(b, static_cast<std::size_t>(n));
    }
  }

  // The rest of the child's standard output, up to its end.
  std::string resto(std::chrono::milliseconds limite = std::chrono::seconds(60)) {
    std::string s;
    try {
      for (;;) s += linha(limite) + "\n";
    } catch (const std::runtime_error&) {
      // The output ended (or stayed silent past `limite`): what remains unterminated goes too.
    }
    s += std::exchange(buffer_, {});
    return s;
  }

  // Waits for the child to end: its wait status (see waitpid).
  int esperar() {
    int st = 0;
    if (pid_ > 0 && waitpid(pid_, &st, 0) == pid_) pid_ = -1;
    return st;
  }

  bool vivo() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  pid_t pid() const { return pid_; }

  void parar() {
    if (saida_ >= 0) close(saida_);
    saida_ = -1;
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int saida_ = -1;
  std::string buffer_;
};

}  // namespace teste
