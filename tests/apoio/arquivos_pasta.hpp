// Real files of a test folder, written and read back: a file's bytes (or its error text between
// "<" and ">"), a set of files with their sub-folders, and the names in a folder. Shared by the
// tests of every layer, so it needs only the shell's core.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "shell/core/platform.hpp"

namespace teste {

inline void escrever(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes each (path, contents) under `pasta`, making sub-folders.
inline void escrever_arquivos(const std::filesystem::path& pasta, const std::map<std::string, std::string>& arquivos) {
  for (const auto& [caminho, conteudo] : arquivos) {
    const auto p = pasta / caminho;
    std::filesystem::create_directories(p.parent_path());
    escrever(p, conteudo);
  }
}

// The whole of a regular file, of any size.
inline std::string ler(const std::filesystem::path& p) {
  auto r = shell::platform::read_file(p, std::numeric_limits<std::uint64_t>::max());
  return r ? std::string(r->view()) : "<" + r.error() + ">";
}

// The names in `pasta`; none when it cannot be listed.
inline std::set<std::string> nomes(const std::filesystem::path& pasta) {
  std::set<std::string> s;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(pasta, ec)) s.insert(e.path().filename().string());
  return s;
}

}  // namespace teste
