#include "jogo/conferencia.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <unordered_map>

#include "jogo/arquivo.hpp"
#include "shell/core/platform.hpp"

namespace jogo {
namespace {

// More threads than this read no faster: the disk or the memory bus is the limit by then.
constexpr unsigned kFiosMaximos = 8;
// Each thread's read buffer: small enough to stay in the core's cache between the read and the
// hash, large enough that the system calls cost nothing beside the hashing.
constexpr std::size_t kBloco = 256 * 1024;
// How many files each thread may be ahead of the loop: enough to keep every thread busy behind a
// large file, few enough that a run that stops early has not read much for nothing.
constexpr std::size_t kAdiantePorFio = 4;

}  // namespace

unsigned fios_conferencia(const std::filesystem::path& loja) {
  if (shell::platform::storage_rotates(loja)) return 1;
  return std::clamp(shell::platform::available_cores(), 1u, kFiosMaximos);
}

ConferenciaGuardados::ConferenciaGuardados(const std::filesystem::path& loja, std::span<const Arquivo> entradas,
                                           unsigned fios)
    : loja_(loja) {
  std::unordered_map<std::string_view, std::size_t> indice;
  indice.reserve(entradas.size());
  arquivo_da_entrada_.reserve(entradas.size());
  for (const auto& a : entradas) {
    const auto [it, novo] = indice.try_emplace(a.sha256, hashes_.size());
    if (novo) hashes_.push_back(a.sha256);
    arquivo_da_entrada_.push_back(it->second);
  }
  vereditos_.assign(hashes_.size(), Veredito::pendente);
  const std::size_t n = std::min<std::size_t>(fios, hashes_.size());
  if (n > 1) {
    janela_ = kAdiantePorFio * n;
    fios_.reserve(n);
    try {
      for (std::size_t k = 0; k < n; ++k) fios_.emplace_back([this] { trabalhar(parar_.get_token()); });
    } catch (const std::system_error&) {
      // The system gives no more threads: those that started do the work.
    }
  }
  if (fios_.empty()) bloco_.reset(new char[kBloco]);
}

ConferenciaGuardados::~ConferenciaGuardados() {
  parar_.request_stop();
  fios_.clear();  // joins
}

bool ConferenciaGuardados::conferir(std::size_t arquivo, std::span<char> bloco, std::stop_token parar) const {
  const std::string_view sha = hashes_[arquivo];
  const auto h = sha256_de_arquivo(loja_ / sha, bloco, std::move(parar));
  return h && *h == sha;
}

void ConferenciaGuardados::trabalhar(std::stop_token parar) {
  std::unique_ptr<char[]> bloco(new char[kBloco]);
  std::unique_lock lk(m_);
  for (;;) {
    // Files are taken in list order, never further than the window ahead of the loop.
    const bool vez =
        vez_.wait(lk, parar, [&] { return proximo_ == hashes_.size() || proximo_ < alcancado_ + janela_; });
    if (!vez || proximo_ == hashes_.size()) return;
    const std::size_t k = proximo_++;
    vereditos_[k] = Veredito::em_curso;
    lk.unlock();
    const bool certo = conferir(k, std::span<char>(bloco.get(), kBloco), parar);
    lk.lock();
    vereditos_[k] = certo ? Veredito::guardado : Veredito::ausente;
    pronto_.notify_one();  // the loop is the only one that waits for a verdict
  }
}

bool ConferenciaGuardados::guardado(std::size_t i) {
  const std::size_t k = arquivo_da_entrada_[i];
  std::unique_lock lk(m_);
  if (k >= alcancado_) {
    // Files are asked for in order, one new one at a time: one more place in the window.
    alcancado_ = k + 1;
    vez_.notify_one();
  }
  if (fios_.empty() && vereditos_[k] == Veredito::pendente) {
    // One thread: this one, now, as the entry asks.
    vereditos_[k] = Veredito::em_curso;
    lk.unlock();
    const bool certo = conferir(k, std::span<char>(bloco_.get(), kBloco), {});
    lk.lock();
    vereditos_[k] = certo ? Veredito::guardado : Veredito::ausente;
  }
  pronto_.wait(lk, [&] { return vereditos_[k] == Veredito::guardado || vereditos_[k] == Veredito::ausente; });
  return vereditos_[k] == Veredito::guardado;
}

void ConferenciaGuardados::colocado(std::size_t i) {
  std::lock_guard lk(m_);
  vereditos_[arquivo_da_entrada_[i]] = Veredito::guardado;
}

}  // namespace jogo
