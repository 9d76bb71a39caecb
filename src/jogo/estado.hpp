// The managed state of the launcher: one per process, registered with the shell at start-up.
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace jogo {

class Estado {
 public:
  explicit Estado(std::string t) : token(std::move(t)) {}

  // This run's launch token: 48 lower-case hex digits of 24 random bytes. Never changes.
  const std::string token;

  // The game start page's settings script; empty until `jogo_abrir` stores one.
  std::string script() const {
    std::lock_guard<std::mutex> l(script_m_);
    return script_;
  }
  void trocar_script(std::string novo) {
    std::lock_guard<std::mutex> l(script_m_);
    script_ = std::move(novo);
  }

  // The update's busy flag: test-and-set at the start of a run (false when already set),
  // cleared at its end.
  bool comecar_atualizacao() {
    std::lock_guard<std::mutex> l(atualizando_m_);
    if (atualizando_) return false;
    atualizando_ = true;
    return true;
  }
  void terminar_atualizacao() {
    std::lock_guard<std::mutex> l(atualizando_m_);
    atualizando_ = false;
  }
  bool atualizando() const {
    std::lock_guard<std::mutex> l(atualizando_m_);
    return atualizando_;
  }

 private:
  mutable std::mutex script_m_;
  std::string script_;
  mutable std::mutex atualizando_m_;
  bool atualizando_ = false;
};

// A new state with a token from the operating system's random generator; when the generator
// fails the process stops with "sem gerador aleatório: " and its description.
std::shared_ptr<Estado> novo_estado();

}  // namespace jogo
