// The launcher's whole contact with the download server: the download base, one HTTP client per
// update run, GET requests and the three ways of reading a body. Every failure is the text the
// page shows.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "jogo/resultado.hpp"
#include "shell/core/byte_buffer.hpp"
#include "shell/core/stall_limit.hpp"

namespace jogo {

// The download base of this run: TORVANEL_JOGO_BASE when it begins with "https://" or is a local
// test base, "http://127.0.0.1:<port>" with nothing between the port and the path (a "/"
// appended when missing); else the built-in base. Never fails.
std::string base_jogo();

// A response with a 2xx status whose body has not been read yet. Each read consumes it.
class RespostaDownload {
 public:
  RespostaDownload(RespostaDownload&&) noexcept;
  RespostaDownload& operator=(RespostaDownload&&) noexcept;
  ~RespostaDownload();

  int status() const;
  // The whole body, byte for byte; `excedido` as soon as more than `limite` bytes have come (the
  // rest is not read, so an endless body costs at most `limite` bytes of memory). A large body
  // grows in pages that the system may back with huge pages (shell::ByteBuffer).
  Resultado<shell::ByteBuffer> ler_bytes(std::size_t limite, std::string_view excedido);
  // The same, as UTF-8 with every invalid sequence replaced by U+FFFD.
  Resultado<std::string> ler_texto(std::size_t limite, std::string_view excedido);
  // The next piece of the body (valid until the next call), or nothing at the end of the body.
  Resultado<std::optional<std::string_view>> proximo_pedaco();

  struct Impl;
  explicit RespostaDownload(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// What tests and benchmarks may change in a client; the launcher always uses the defaults.
struct AjustesDownload {
  // A connection, response head or body that makes no progress for this long ends the request.
  std::chrono::milliseconds limite_parado{shell::curl::kStallLimit};
  // PEM certificates trusted besides the built-in roots.
  std::string raizes_extra;
};

// One client serves every request of an update run, over reused connections.
class ClienteDownload {
 public:
  // Builds the client for `base` (https-only exactly when `base` begins with "https://").
  static Resultado<ClienteDownload> criar(std::string_view base);
  static Resultado<ClienteDownload> criar(std::string_view base, const AjustesDownload& ajustes);

  ClienteDownload(ClienteDownload&&) noexcept;
  ClienteDownload& operator=(ClienteDownload&&) noexcept;
  ~ClienteDownload();

  // One GET for `endereco`: a 2xx response, "sem conexão com o servidor do jogo (<cause>)" or
  // "o servidor do jogo respondeu <code> <phrase>".
  Resultado<RespostaDownload> buscar(std::string_view endereco);

  struct Impl;
  explicit ClienteDownload(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace jogo
