// Real files of a test folder, written and read back: a file's bytes (or its error text between
// "<" and ">"), and the names in a folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "jogo/arquivo.hpp"
#include "jogo/lista.hpp"

namespace teste {

inline void escrever(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ler(const std::filesystem::path& p) {
  auto r = jogo::ler_arquivo(p, jogo::tamanho_maximo_documento);
  return r ? *r : "<" + r.error() + ">";
}

// The names in `pasta`; none when it cannot be listed.
inline std::set<std::string> nomes(const std::filesystem::path& pasta) {
  std::set<std::string> s;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(pasta, ec)) s.insert(e.path().filename().string());
  return s;
}

}  // namespace teste
