// An application handle for tests: records every event, answers the path resolver like the
// platform does (or with what the test sets), and can be told to fail its emissions.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/app_handle.hpp"
#include "shell/core/platform.hpp"

namespace teste {

struct Evento {
  std::string nome;
  std::string payload;
  bool operator==(const Evento&) const = default;
};

class AppGravador : public shell::AppHandle {
 public:
  explicit AppGravador(std::string identificador = "com.halvenmoor.torvanel") : id_(std::move(identificador)) {}

  const std::string& identifier() const override { return id_; }

  shell::Result<std::filesystem::path> app_local_data_dir() const override {
    std::lock_guard<std::mutex> l(m_);
    if (!fixa_) return shell::platform::local_data_dir(id_);
    if (!dados_) return shell::error(erro_dados_);
    return *dados_;
  }

  shell::Result<void> emit(std::string_view event, const std::string& payload) override {
    std::function<void(const Evento&)> ao_emitir;
    bool falhar = false;
    Evento e{std::string(event), payload};
    {
      std::lock_guard<std::mutex> l(m_);
      eventos_.push_back(e);
      falhar = falhar_emissao_;
      ao_emitir = ao_emitir_;
    }
    if (ao_emitir) ao_emitir(e);
    if (falhar) return shell::error("falha de emissão de teste");
    return {};
  }

  const shell::StateStore& state() const override { return estado_; }

  // A fixed answer of the resolver: a folder, or (nullopt) its error text.
  void responder_dados(std::optional<std::filesystem::path> pasta, std::string erro = "unknown path") {
    std::lock_guard<std::mutex> l(m_);
    fixa_ = true;
    dados_ = std::move(pasta);
    erro_dados_ = std::move(erro);
  }
  void falhar_emissao(bool sim) {
    std::lock_guard<std::mutex> l(m_);
    falhar_emissao_ = sim;
  }
  // Called on the emitting thread for every event, after it is recorded (may block it).
  void ao_emitir(std::function<void(const Evento&)> f) {
    std::lock_guard<std::mutex> l(m_);
    ao_emitir_ = std::move(f);
  }
  std::vector<Evento> eventos() const {
    std::lock_guard<std::mutex> l(m_);
    return eventos_;
  }
  void limpar_eventos() {
    std::lock_guard<std::mutex> l(m_);
    eventos_.clear();
  }
  shell::StateStore& estados() { return estado_; }

 private:
  std::string id_;
  mutable std::mutex m_;
  bool fixa_ = false;
  std::optional<std::filesystem::path> dados_;
  std::string erro_dados_ = "unknown path";
  bool falhar_emissao_ = false;
  std::function<void(const Evento&)> ao_emitir_;
  std::vector<Evento> eventos_;
  shell::StateStore estado_;
};

}  // namespace teste
