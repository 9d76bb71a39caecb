// Prints the figures of bench/download/run.sh.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "jogo/download.hpp"
#include "servers/servidor_teste.hpp"

namespace {

using Relogio = std::chrono::steady_clock;

// Finds the line starting with `campo`, e.g. "VmRSS:     2048 kB", and parses the number after the
// name: stol skips the spaces and stops at " kB", giving 2048. Gives -1 when no line matches.
long kib_de(const char* campo) {
  std::ifstream f("/proc/self/status");
  std::string l;
  while (std::getline(f, l)) {
    if (l.rfind(campo, 0) == 0) return std::stol(l.substr(std::string(campo).size()));
  }
  return -1;
}

// The time covers creating the client through the last piece, so setup is charged to the client as
// process start-up is to curl. A failed step or a body of the wrong size throws, so a cut-short
// download never counts as a fast run.
double segundos_cliente(const std::string& base, const std::string& nome, std::size_t esperado) {
  const auto t0 = Relogio::now();
  auto c = jogo::ClienteDownload::criar(base);
  auto r = c->buscar(base + nome);
  if (!r) throw std::runtime_error(r.error());
  std::size_t n = 0;
  for (;;) {
    auto p = r->proximo_pedaco();
    if (!p) throw std::runtime_error(p.error());
    // An empty piece marks the end of the body.
    if (!*p) break;
    n += (*p)->size();
  }
  if (n != esperado) throw std::runtime_error("short body");
  return std::chrono::duration<double>(Relogio::now() - t0).count();
}

double segundos_curl(const std::string& endereco) {
  const auto t0 = Relogio::now();
  // With -f an HTTP error gives a nonzero exit, which throws below after the time is taken.
  teste::Processo p({"curl", "-s", "-f", "--max-time", "300", "-o", "/dev/null", endereco});
  int estado = 0;
  waitpid(p.pid(), &estado, 0);
  const double s = std::chrono::duration<double>(Relogio::now() - t0).count();
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) throw std::runtime_error("curl failed");
  return s;
}

void linha(const char* nome, double valor, const char* unidade, const char* op, double alvo, bool ok) {
  std::printf("%s: %.3f %s (target %s %g) %s\n", nome, valor, unidade, op, alvo, ok ? "ok" : "FALHA");
}

// The median of `v` (sorted here), printed with the spread of the runs; no target of its own.
double mediana(const char* nome, std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  // With 15 runs the median is v[7]; with 4 it is the mean of v[1] and v[2]. Each list gets at
  // least one run, since rodadas is at least 1.
  const double m = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  std::printf("%s: %.3f s (%zu runs, from %.3f to %.3f s)\n", nome, m, n, v.front(), v.back());
  return m;
}

}  // namespace

int main() {
  // 512 MiB, written below as 512 blocks of 1 MiB.
  constexpr std::size_t kTamanho = 512u << 20;
  teste::PastaTemporaria raiz("torvanel-bench");
  {
    std::ofstream f(raiz / "grande.bin", std::ios::binary);
    std::vector<char> bloco(1 << 20);
    for (std::size_t i = 0; i < bloco.size(); ++i) bloco[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (std::size_t i = 0; i < kTamanho / bloco.size(); ++i) {
      // Flips one bit at a new position in each block, so no two written blocks are equal.
      bloco[i % bloco.size()] ^= 1;
      f.write(bloco.data(), static_cast<std::streamsize>(bloco.size()));
    }
  }
  teste::OpcoesNginx o;
  o.raiz = raiz.caminho().string();
  teste::NginxTeste nginx(o);

  // Rounds of one run each, taking turns on which goes first, so that neither side gains from a
  // change in the machine's load or from going second.
  const char* rodadas_env = std::getenv("TORVANEL_BENCH_RODADAS_DOWNLOAD");
  // A value that atoi cannot read gives 0, which is raised to one round.
  const int rodadas = rodadas_env != nullptr ? std::max(1, std::atoi(rodadas_env)) : 15;
  std::vector<double> cliente, curl;
  // Untimed, so the file is in the page cache before either side is timed.
  segundos_cliente(nginx.base(), "grande.bin", kTamanho);  // warm the page cache
  for (int i = 0; i < rodadas; ++i) {
    if (i % 2 == 0) cliente.push_back(segundos_cliente(nginx.base(), "grande.bin", kTamanho));
    curl.push_back(segundos_curl(nginx.base() + "grande.bin"));
    if (i % 2 == 1) cliente.push_back(segundos_cliente(nginx.base(), "grande.bin", kTamanho));
  }

  // Resident memory: the peak while downloading, above the process just before.
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const long antes = kib_de("VmRSS:");
  segundos_cliente(nginx.base(), "grande.bin", kTamanho);
  const long pico = kib_de("VmHWM:");
  const double acima = static_cast<double>(pico - antes) / 1024.0;

  const double m_cliente = mediana("download_512mib_cliente_mediana", cliente);
  const double m_curl = mediana("download_512mib_curl_mediana", curl);
  // For example 10.5 s over 10.0 s gives 1.05, which still meets the target.
  const double razao = m_cliente / m_curl;
  linha("download_512mib_cliente_sobre_curl", razao, "x", "<=", 1.05, razao <= 1.05);
  linha("download_512mib_memoria_acima", acima, "MiB", "<", 16, acima < 16);
  return 0;
}
