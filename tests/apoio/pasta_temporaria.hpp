// A folder under $TMPDIR (or /tmp) for one test, removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace teste {

class PastaTemporaria {
 public:
  explicit PastaTemporaria(const std::string& prefixo = "torvanel") {
    const char* tmp = std::getenv("TMPDIR");
    std::string modelo = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefixo + "-XXXXXX";
    if (::mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp: " + modelo);
    caminho_ = modelo;
  }
  ~PastaTemporaria() {
    // A test may have taken away the owner's rights on the folder itself.
    std::error_code ec;
    std::filesystem::permissions(caminho_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(caminho_, ec);
  }
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;

  const std::filesystem::path& caminho() const { return caminho_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return caminho_ / p; }

 private:
  std::filesystem::path caminho_;
};

}  // namespace teste
