// Shows what the game module decides about files: for each argument, whether its name passes the
// path rule and the SHA-256 of its contents.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "jogo/digestos.hpp"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream f(argv[i], std::ios::binary);
    if (!f) {
      std::cerr << argv[i] << ": não abre\n";
      return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::cout << jogo::sha256_hex(bytes) << "  " << (jogo::caminho_valido(argv[i]) ? "caminho válido  " : "caminho inválido")
              << "  " << argv[i] << '\n';
  }
  return 0;
}
