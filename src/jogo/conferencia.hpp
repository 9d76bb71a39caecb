// The presence check of a list's stored files, worked out ahead of the update's loop.
//
// Whether arquivos/<sha256> holds exactly the entry's contents takes a read and a hash of the
// whole file; the files are independent, so a few threads hash them in list order, a bounded
// number ahead of the entry the loop is at, while the loop takes each entry's verdict in order
// and waits only for the one it is at. A verdict is the file's state when it was hashed, kept
// until the loop itself changes that file: one stored file serves every entry that names its
// `sha256`, so it is hashed once, and once an entry's download has put it in place, later
// entries of that `sha256` find it stored.
//
// The threads only read. Each holds one read buffer; destroying the check (the run is over, or
// ended early) stops them between two blocks and joins them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

#include "jogo/lista.hpp"

namespace jogo {

// How many threads may hash the stored files in the store folder `loja`: the cores this process
// may use, at most 8; one where the platform says the folder's device rotates, since reading
// several files at once there costs seeks that one stream does not.
unsigned fios_conferencia(const std::filesystem::path& loja);

class ConferenciaGuardados {
 public:
  // Checks the files that `entradas` name in the store folder `loja`, on at most `fios` threads
  // (never more than the distinct `sha256` texts). With one, the loop's own thread hashes each
  // file when it first asks for it, and no thread is started. `entradas` must outlive the check.
  ConferenciaGuardados(const std::filesystem::path& loja, std::span<const Arquivo> entradas, unsigned fios);
  ~ConferenciaGuardados();
  ConferenciaGuardados(const ConferenciaGuardados&) = delete;
  ConferenciaGuardados& operator=(const ConferenciaGuardados&) = delete;

  // Whether entry `i`'s stored file is present and hashes to its `sha256`. Entries are asked for
  // in list order; this waits only for the verdict of entry `i`'s file.
  bool guardado(std::size_t i);
  // Entry `i`'s file has just been put in place, checked: every later entry of its `sha256`
  // finds it stored.
  void colocado(std::size_t i);

 private:
  enum class Veredito : std::uint8_t { pendente, em_curso, guardado, ausente };

  bool conferir(std::size_t arquivo, std::span<char> bloco, std::stop_token parar) const;
  void trabalhar(std::stop_token parar);

  const std::filesystem::path loja_;
  std::vector<std::size_t> arquivo_da_entrada_;  // index into hashes_ for each entry
  std::vector<std::string_view> hashes_;         // distinct `sha256` texts, in list order
  std::size_t janela_ = 0;                       // files the threads may hash ahead of the loop

  std::mutex m_;
  std::condition_variable pronto_;   // a verdict is in (the loop waits on it)
  std::condition_variable_any vez_;  // the loop has moved on (the threads wait on it)
  std::vector<Veredito> vereditos_;  // one per distinct file
  std::size_t proximo_ = 0;          // the next file that no thread has taken yet (threads only)
  std::size_t alcancado_ = 0;        // files the loop has asked for

  std::unique_ptr<char[]> bloco_;  // the loop's buffer, when it hashes for itself
  std::stop_source parar_;
  std::vector<std::jthread> fios_;  // last: stopped and joined before anything else goes
};

}  // namespace jogo
