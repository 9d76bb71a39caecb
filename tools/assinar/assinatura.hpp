// Signing side of the game's file list, for the fixture signer and for tests: a key pair from a
// base64 seed, the base64 signature of exact bytes, and the list document written for a set of files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "jogo/lista.hpp"
#include "jogo/resultado.hpp"

namespace assinar {

struct Chave {
  std::uint8_t secreta[64];
  std::uint8_t publica[32];
};

// A key pair from the text of a seed file: standard base64 of the 32-byte Ed25519 seed, white
// space around it allowed.
jogo::Resultado<Chave> chave_da_semente(std::string_view texto);
jogo::Resultado<Chave> ler_semente(const std::filesystem::path& arquivo);

// The development key pair of the test fixtures (tests/fixtures/chaves/lista.sec under `fonte`).
Chave chave_de_teste(const std::filesystem::path& fonte);

// 44-character base64 of the public key.
std::string chave_publica(const Chave& chave);

// 88-character base64 of the Ed25519 signature of `bytes`, with no line break.
std::string assinar(const Chave& chave, std::string_view bytes);

// The list document in object form, one entry per line, entries in the given order.
std::string escrever_lista(std::uint32_t versao, std::string_view gerado, const std::vector<jogo::Arquivo>& arquivos);

// The files under `pasta` (regular files, followed recursively), paths relative to it with '/',
// sorted byte by byte, each with its SHA-256 and size. Fails on a path that breaks the path rule.
jogo::Resultado<std::vector<jogo::Arquivo>> arquivos_da_pasta(const std::filesystem::path& pasta);

// What a download server publishes for the game folder `pasta`: `saida`/manifest.json,
// `saida`/manifest.sig (signature and a line feed) and `saida`/arquivos/<sha256> for every file.
jogo::Resultado<void> publicar(const Chave& chave, const std::filesystem::path& pasta, std::uint32_t versao,
                               std::string_view gerado, const std::filesystem::path& saida);

// Whole file contents; writes a whole file.
jogo::Resultado<std::string> ler_arquivo(const std::filesystem::path& arquivo);
jogo::Resultado<void> escrever_arquivo(const std::filesystem::path& arquivo, std::string_view bytes);

}  // namespace assinar
