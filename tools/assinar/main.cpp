// torvanel-assinar: the fixture signer. Test-only: it signs with a seed file, normally the
// development key tests/fixtures/chaves/lista.sec, whose public half is the default built-in key.
//
//   torvanel-assinar publicar SEMENTE PASTA VERSAO SAIDA [GERADO]
//       Writes what a download server publishes for the game folder PASTA: SAIDA/manifest.json
//       (every regular file under PASTA, paths relative to it, sorted, index.html required),
//       SAIDA/manifest.sig (the signature and a line feed) and SAIDA/arquivos/<sha256> for every file.
//       GERADO is the list's free text (default "torvanel-assinar").
//   torvanel-assinar assinar SEMENTE LISTA [SIG]
//       Signs the exact bytes of the file LISTA (any text, e.g. a hand-written list) and prints the
//       88-character signature; with SIG, writes it there followed by a line feed instead.
//   torvanel-assinar chave SEMENTE
//       Prints the 44-character public key of the seed.
//
// SEMENTE is a file holding the standard base64 of a 32-byte Ed25519 seed. Exit status 0 on
// success, 1 with a message on standard error otherwise, 2 on a usage error.
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>

#include "assinatura.hpp"

namespace {

int uso() {
  std::cerr << "uso: torvanel-assinar publicar SEMENTE PASTA VERSAO SAIDA [GERADO]\n"
               "     torvanel-assinar assinar SEMENTE LISTA [SIG]\n"
               "     torvanel-assinar chave SEMENTE\n";
  return 2;
}

int falha(const std::string& msg) {
  std::cerr << "torvanel-assinar: " << msg << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return uso();
  const std::string_view comando = argv[1];
  auto chave = assinar::ler_semente(argv[2]);
  if (!chave) return falha(chave.error());

  if (comando == "chave" && argc == 3) {
    std::cout << assinar::chave_publica(*chave) << '\n';
    return 0;
  }
  if (comando == "assinar" && (argc == 4 || argc == 5)) {
    auto lista = assinar::ler_arquivo(argv[3]);
    if (!lista) return falha(lista.error());
    const std::string sig = assinar::assinar(*chave, *lista);
    if (argc == 4) {
      std::cout << sig << '\n';
      return 0;
    }
    auto r = assinar::escrever_arquivo(argv[4], sig + "\n");
    return r ? 0 : falha(r.error());
  }
  if (comando == "publicar" && (argc == 6 || argc == 7)) {
    const std::string_view v = argv[4];
    std::uint32_t versao = 0;
    const auto [fim, erro] = std::from_chars(v.data(), v.data() + v.size(), versao);
    if (erro != std::errc() || fim != v.data() + v.size()) return falha("versão inválida: " + std::string(v));
    auto r = assinar::publicar(*chave, argv[3], versao, argc == 7 ? argv[6] : "torvanel-assinar", argv[5]);
    return r ? 0 : falha(r.error());
  }
  return uso();
}
