// Small helpers for the self-update's unit tests: fixture files and temporary folders.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "apoio/pasta_temporaria.hpp"

namespace teste {

inline std::filesystem::path fixture(const std::string& rel) {
  return std::filesystem::path(TORVANEL_FONTE) / "tests/fixtures" / rel;
}

inline std::string ler(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void gravar(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace teste
