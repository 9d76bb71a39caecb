// Helpers of the self-update's tests: the development key as the build setting carries it, the
// names in a folder, the output of a program.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shell/core/base64.hpp"

namespace teste {

inline std::string base64(const std::string& bytes) {
  return shell::base64_encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The self-update setting of the development key: base64 of tests/fixtures/chaves/updater.pub.
inline std::string pubkey_dev() {
  std::ifstream in(std::filesystem::path(TORVANEL_FONTE) / "tests/fixtures/chaves/updater.pub", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return base64(s.str());
}

// The names in `pasta`, sorted.
inline std::vector<std::string> nomes(const std::filesystem::path& pasta) {
  std::vector<std::string> v;
  for (auto& e : std::filesystem::directory_iterator(pasta)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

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
