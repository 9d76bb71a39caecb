// The game folder: where it is, its layout and every rule about it.
//
// Layout, relative to the folder: instalado.json and instalado.sig (the installed signed list,
// byte for byte as downloaded), arquivos/<sha256> (the content-addressed store), the
// temporaries arquivos/<sha256>.baixando, instalado.json.novo and instalado.sig.novo, and
// atualizacao.trava, the file whose lock an update run holds.
//
// Readers (the commands, the jogo scheme) take no lock: they see the store's files appear whole,
// by rename, and the installed pair change only in the two renames of gravar_instalado.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "jogo/lista.hpp"
#include "jogo/resultado.hpp"
#include "shell/core/app_handle.hpp"
#include "shell/core/platform.hpp"

namespace jogo {

// TORVANEL_PASTA_JOGO unchanged when it is set to valid Unicode (empty: the working directory);
// else the application's local data folder joined with "jogo"; else the resolver's error text
// ("unknown path"). Consults the environment and the resolver on every call.
Resultado<std::filesystem::path> pasta_jogo(const shell::AppHandle& app);

// The installed list of `pasta`: ler_lista_assinada of instalado.json and instalado.sig.
std::optional<Manifesto> ler_instalado(const std::filesystem::path& pasta);

// The list in file `lista` under the signature in file `assinatura`, both read whole and checked
// with verificar_lista. Nothing, without a reason, when either file cannot be read (missing, not
// a regular file, larger than tamanho_maximo_documento or tamanho_maximo_assinatura), the
// signature is not UTF-8 or the pair does not verify. Never changes the disk.
std::optional<Manifesto> ler_lista_assinada(const std::filesystem::path& lista,
                                            const std::filesystem::path& assinatura);

inline constexpr char erro_outro_launcher[] =
    "outro launcher está atualizando este jogo; tente de novo quando ele terminar";

// The folder's update lock: atualizacao.trava in `pasta` (created when missing, never removed)
// under the operating system's exclusive lock, taken without waiting. Only one update run, in
// any process, works on a folder at a time: it holds the lock from before its first look at the
// installed pair or the store until after its clean-up, and the system drops it when the process
// ends, however it ends. erro_outro_launcher when another handle holds it (another launcher
// process: within one process the busy flag of Estado keeps runs apart first); the file-system
// text when the file cannot be opened or locked.
Resultado<shell::platform::FileLock> travar_pasta(const std::filesystem::path& pasta);

// Finishes a commit that stopped between its two renames: when instalado.json.novo verifies
// under instalado.sig, it is renamed over instalado.json. Done at the start of every run, before
// any request, so that the version whose files are all stored is installed even offline.
// Anything else (no such file, no match, a failed rename) leaves the folder as it was.
void concluir_gravacao_interrompida(const std::filesystem::path& pasta);

// The commit: instalado.json.novo and instalado.sig.novo written, then renamed over
// instalado.sig first and instalado.json last. The signature is stored trimmed.
Resultado<void> gravar_instalado(const std::filesystem::path& pasta, std::string_view lista,
                                 std::string_view assinatura);

}  // namespace jogo
