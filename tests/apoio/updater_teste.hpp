// Helpers of the self-update's tests: fixture files, the development key as the build setting
// carries it, the output of a program, a stand-in for the launcher.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "arquivos_pasta.hpp"
#include "shell/core/base64.hpp"

namespace teste {

// A file of tests/fixtures.
inline std::filesystem::path fixture(const std::string& rel) {
  return std::filesystem::path(TORVANEL_FONTE) / "tests/fixtures" / rel;
}

inline std::string base64(const std::string& bytes) {
  return shell::base64_encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The self-update setting of the development key: base64 of tests/fixtures/chaves/updater.pub.
inline std::string pubkey_dev() { return base64(ler(fixture("chaves/updater.pub"))); }

// What `exe` prints when run without arguments.
inline std::string rodar(const std::filesystem::path& exe) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(("'" + exe.string() + "' 2>/dev/null").c_str(), "r"), &::pclose);
  std::string out;
  char buf[256];
  while (p && std::fgets(buf, sizeof buf, p.get())) out += buf;
  return out;
}

// A stand-in for the launcher: a script that prints `versao`, padded so that its download takes
// many chunks (the shell stops reading at `exit`).
inline std::string programa(const std::string& versao, std::size_t enchimento = 600 * 1024) {
  return "#!/bin/sh\necho " + versao + "\nexit 0\n#" + std::string(enchimento, '.') + "\n";
}

}  // namespace teste
