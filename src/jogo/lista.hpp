// The signed file list: a JSON document naming every game file by path, SHA-256 and size, with a
// detached Ed25519 signature of its exact bytes as a base64 text. `verificar_lista` is the only
// way to obtain a `Manifesto`; nothing about a list is cached between calls.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jogo/resultado.hpp"

namespace jogo {

// One file of the game.
struct Arquivo {
  std::string caminho;        // path as the game page requests it; passes caminho_valido
  std::string sha256;         // 64 lower-case hexadecimal digits; also the stored file's name
  std::uint64_t tamanho = 0;  // bytes, at most 64 MiB
};

// The list document. A verified one has formato 1, valid unique entries totalling at most 512 MiB,
// and an entry "index.html".
struct Manifesto {
  std::uint32_t formato = 0;
  std::uint32_t versao = 0;
  std::string gerado;
  std::vector<Arquivo> arquivos;  // document order
};

// Limits of a list.
inline constexpr std::uint64_t tamanho_maximo_arquivo = 64ull * 1024 * 1024;
inline constexpr std::uint64_t tamanho_maximo_lista = 512ull * 1024 * 1024;
// Bytes of a list document that are ever read, from the server or from the game folder: the
// rules bound the entries' sizes, not their number, so this cap stands in. A 20,000-entry list is
// about 2.4 MB; at about 100 bytes an entry the cap admits some 300,000 entries.
inline constexpr std::uint64_t tamanho_maximo_documento = 32ull * 1024 * 1024;
// Bytes of a signature text that are ever read: the 88 characters of base64 and generous room for
// the white space around them.
inline constexpr std::uint64_t tamanho_maximo_assinatura = 4ull * 1024;

// Checks the signature of `lista_bytes` (used unaltered) against the built-in list-signing key,
// reads the document and enforces the list's rules. Pure and reentrant.
// Errors: "chave pública inválida", "assinatura inválida",
// "a assinatura da lista de arquivos não confere", "lista de arquivos ilegível",
// "formato de lista desconhecido", "item inválido na lista: <caminho>", "lista de arquivos inválida".
Resultado<Manifesto> verificar_lista(std::string_view lista_bytes, std::string_view assinatura_texto);

// The same with the public key given as its base64 text instead of the built-in one.
Resultado<Manifesto> verificar_lista(std::string_view lista_bytes, std::string_view assinatura_texto,
                                     std::string_view chave_texto);

// The built-in list-signing public key (44-character base64 text, a build setting).
std::string_view chave_lista_embutida() noexcept;

// The reading step alone: the JSON document as a `Manifesto`, no rule applied beyond the document's
// form. Any failure is erro_lista_ilegivel() outside; the reader's own message is only for tests.
Resultado<Manifesto> ler_manifesto(std::string_view lista_bytes);

// True when some entry's `caminho` is exactly "index.html".
bool tem_index_html(std::span<const Arquivo> arquivos) noexcept;

// "lista de arquivos ilegível"
Error erro_lista_ilegivel();

// What the reader expects where a value has the wrong type or an array form the wrong length.
std::string_view esperado_manifesto() noexcept;
std::string_view esperado_arquivo() noexcept;

}  // namespace jogo
