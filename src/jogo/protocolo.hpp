// The private scheme jogo: serves the installed game files, each checked against the installed
// list (verified anew on every request) and its SHA-256; the start page index.html only with this
// run's launch token and with the settings script in front of it.
#pragma once

#include <string>
#include <string_view>

#include "shell/core/app_handle.hpp"
#include "shell/core/scheme.hpp"

namespace jogo {

// The scheme handler registered at start-up: hands exactly one response to `responder` before it
// returns. Method, headers, body and the web-view label are never looked at, so every method is
// answered as a GET.
void protocolo_jogo(const shell::SchemeContext& ctx, shell::SchemeRequest req, shell::SchemeResponder responder);

// The answer for the address `url`, with the game folder and Estado reached through `app`.
// Stops the process when no Estado is managed.
shell::SchemeResponse responder_jogo(const shell::AppHandle& app, std::string_view url);

// A response with exactly two headers: Content-Type `tipo`, then Cache-Control "no-store".
shell::SchemeResponse resposta(int status, std::string_view tipo, shell::ByteBuffer corpo);

// The content type for a requested path, by its end: .html, .js, .json, .png, else
// application/octet-stream.
std::string_view tipo_conteudo(std::string_view caminho) noexcept;

// The page given when the start page is asked for without the token, or when no valid list is
// installed.
extern const std::string_view kPaginaRecusa;

}  // namespace jogo
