// The update task: brings the game folder in line with the download server's signed list.
//
// A run: busy flag, folder, the folder's update lock (no other launcher process works on it until
// the run ends), the end of a commit that an earlier run left half-done, server list, version
// guard, every entry present and verified in the store, commit of the new list (signature renamed
// first, list last), clean-up of the store.
// Any failure before the commit leaves the installed version as it was and playable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "jogo/estado.hpp"
#include "jogo/lista.hpp"
#include "jogo/resultado.hpp"
#include "shell/core/app_handle.hpp"

namespace jogo {

// The command: "já está atualizando" while another run holds the busy flag; else the update,
// with the flag set for its whole length and cleared before its result is returned. Gives the
// server list's `versao`.
Resultado<std::uint32_t> jogo_atualizar(shell::AppHandle& app, Estado& estado);

// The two bodies that a run holds whole are read up to the caps of lista.hpp, the same that bound
// the installed pair: tamanho_maximo_documento and tamanho_maximo_assinatura. A server that sends
// more ends the run with the text for that cap, before anything is written.
inline constexpr char erro_manifest_grande[] = "a lista de arquivos do servidor passa de 32 MiB; nada foi mudado";
inline constexpr char erro_assinatura_grande[] = "a assinatura da lista no servidor passa de 4 KiB; nada foi mudado";
static_assert(tamanho_maximo_documento == 32ull * 1024 * 1024 && tamanho_maximo_assinatura == 4ull * 1024,
              "the two texts name the caps");

// Removes from the store every file that `lista` does not name (sub-folders stay). Never fails.
void limpar_arquivos(const std::filesystem::path& loja, const Manifesto& lista);

// The `sha256` texts of the entries, as views into them.
std::unordered_set<std::string_view> hashes_em_uso(std::span<const Arquivo> entradas);

}  // namespace jogo
