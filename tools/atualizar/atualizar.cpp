// Runs one update of the game folder outside the window, for tests and benchmarks.
//
//   torvanel-atualizar [-q] [--memoria]
//
// The game folder and the download base come from TORVANEL_PASTA_JOGO and TORVANEL_JOGO_BASE as
// in the launcher. Each progress event is printed on stdout as its payload, one line each (not
// with -q). At the end: "versao <n>" on stdout and status 0, or the error text on stderr and 1.
// With --memoria (Linux), also "memoria <rss before the update, KiB> <peak during it, KiB>".
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "jogo/atualizacao.hpp"
#include "shell/core/platform.hpp"

namespace {

class AppConsole : public shell::AppHandle {
 public:
  explicit AppConsole(bool silencioso) : silencioso_(silencioso) {}

  const std::string& identifier() const override { return id_; }
  shell::Result<std::filesystem::path> app_local_data_dir() const override {
    return shell::platform::local_data_dir(id_);
  }
  shell::Result<void> emit(std::string_view, const std::string& payload) override {
    if (silencioso_) return {};
    // One write per line, so that a reader sees every event as soon as it is emitted.
    std::string linha = payload;
    linha += '\n';
    std::fwrite(linha.data(), 1, linha.size(), stdout);
    std::fflush(stdout);
    return {};
  }
  const shell::StateStore& state() const override { return estados_; }

 private:
  bool silencioso_;
  std::string id_ = "com.halvenmoor.torvanel";
  shell::StateStore estados_;
};

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
long campo_status(const char* nome) {
  std::ifstream f("/proc/self/status");
  std::string linha;
  const std::string prefixo = std::string(nome) + ":";
  while (std::getline(f, linha)) {
    if (linha.rfind(prefixo, 0) == 0) return std::stol(linha.substr(prefixo.size()));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  bool silencioso = false;
  bool memoria = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-q") == 0) {
      silencioso = true;
    } else if (std::strcmp(argv[i], "--memoria") == 0) {
      memoria = true;
    } else {
      std::fprintf(stderr, "uso: torvanel-atualizar [-q] [--memoria]\n");
      return 2;
    }
  }
  AppConsole app(silencioso);
  jogo::Estado estado("");
  long antes = -1;
  if (memoria) {
    // Resets the peak resident size to the current one, so that the peak read afterwards is the
    // update's own.
    std::ofstream("/proc/self/clear_refs") << "5";
    antes = campo_status("VmRSS");
  }
  auto r = jogo::jogo_atualizar(app, estado);
  if (memoria) std::printf("memoria %ld %ld\n", antes, campo_status("VmHWM"));
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().c_str());
    return 1;
  }
  std::printf("versao %u\n", static_cast<unsigned>(*r));
  return 0;
}
