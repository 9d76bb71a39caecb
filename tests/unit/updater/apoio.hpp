// Small helpers for the self-update's unit tests: fixture files and temporary folders.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// A fresh folder under the system's temporary folder, removed with the object.
struct PastaTemp {
  std::filesystem::path path;
  PastaTemp() {
    std::string t = (std::filesystem::temp_directory_path() / "torvanel-updater-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~PastaTemp() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace teste
