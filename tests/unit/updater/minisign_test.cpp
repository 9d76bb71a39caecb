/*
 * Checks the updater's minisign handling. read_public_key_setting takes the base64 of a whole
 * two-line public key file and yields the key with its 8-byte key id. verify_file checks a
 * signature file's text against a file on disk using that key. The forgery cases each change one
 * thing: the package bytes, the key, the key id, the algorithm, the trusted comment or the global
 * signature. Each case expects its own error text. Signature fixtures are read through assinatura
 * from the updater fixture folder.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "apoio/arquivos_pasta.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "apoio/updater_teste.hpp"
#include "shell/core/base64.hpp"
#include "shell/plugins/updater/minisign.hpp"

namespace u = shell::updater;

namespace {

u::PublicKey chave_dev() {
  auto k = u::read_public_key_setting(teste::pubkey_dev());
  EXPECT_TRUE(k) << k.error();
  return *k;
}

std::string assinatura(const char* nome) { return teste::ler(teste::fixture(std::string("updater/") + nome)); }

}  // namespace

TEST(MinisignKey, TheSettingIsTheBase64OfTheKeyFile) {
  std::string arquivo = teste::ler(teste::fixture("chaves/updater.pub"));
  EXPECT_EQ(teste::base64(arquivo).size(), 152u);
  auto k = u::read_public_key_setting(teste::base64(arquivo));
  ASSERT_TRUE(k) << k.error();
  // The key id of the file's comment line, "7B31988FB46E98FF", is stored little-endian.
  EXPECT_EQ(k->key_id[0], 0xFF);
  EXPECT_EQ(k->key_id[7], 0x7B);

  // linha2 is the key line alone: the text after the first newline, with the final character, the
  // trailing newline, dropped. It is reused to build malformed files.
  std::string linha2 = arquivo.substr(arquivo.find('\n') + 1);
  linha2.pop_back();
  // Each value breaks one rule: not base64, no comment line, a truncated key line, or a first line
  // not starting with "untrusted comment:". Others have a key whose two-byte algorithm tag is not
  // Ed25519's, or an extra line after the key.
  struct Caso {
    std::string valor;
    const char* erro;
  } casos[] = {
      {"nao e base64!", "not base64"},
      {teste::base64(linha2), "not a minisign public key file"},  // key line only
      {teste::base64("untrusted comment: x\n" + linha2.substr(0, 40) + "\n"), "not a minisign public key file"},
      {teste::base64("comment: x\n" + linha2 + "\n"), "not a minisign public key file"},
      {teste::base64("untrusted comment: x\n" + teste::base64("Xd" + std::string(40, 'a')) + "\n"), "not an Ed25519"},
      {teste::base64(arquivo + "untrusted comment: extra\n"), "not a minisign public key file"},
  };
  for (const auto& c : casos) {
    auto r = u::read_public_key_setting(c.valor);
    ASSERT_FALSE(r) << c.valor;
    EXPECT_NE(r.error().find(c.erro), std::string::npos) << r.error();
  }
}

TEST(MinisignSignature, VerifiesASignatureOfDebiansMinisign) {
  auto k = chave_dev();
  auto ok = u::verify_file(k, assinatura("pacote.bin.minisig"), teste::fixture("updater/pacote.bin"));
  EXPECT_TRUE(ok) << ok.error();
  // CRLF line ends and a missing final newline read the same.
  std::string s = assinatura("pacote.bin.minisig");
  std::string crlf;
  // Each LF becomes CRLF, then the final CRLF is cut off, so this one text checks both the line
  // ends and the missing last newline.
  for (char c : s) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  crlf.resize(crlf.size() - 2);
  EXPECT_TRUE(u::verify_file(k, crlf, teste::fixture("updater/pacote.bin")));
}

TEST(MinisignSignature, RefusesEachForgery) {
  auto k = chave_dev();
  teste::PastaTemporaria pasta;
  std::string pacote = teste::ler(teste::fixture("updater/pacote.bin"));
  std::string boa = assinatura("pacote.bin.minisig");
  // Splits on LF and keeps only lines that end in a newline, so junta rebuilds the same file with
  // each line newline-terminated.
  auto linhas = [&](std::string s) {
    std::vector<std::string> v;
    std::size_t p;
    while ((p = s.find('\n')) != std::string::npos) v.push_back(s.substr(0, p)), s.erase(0, p + 1);
    return v;
  };
  auto l = linhas(boa);
  auto junta = [](std::vector<std::string> v) {
    std::string s;
    for (auto& x : v) s += x + "\n";
    return s;
  };
  // Index 2 is the trusted comment line. The last line is the global signature, which covers it,
  // so changing the comment or dropping that line must fail.
  auto com_comentario = l;
  com_comentario[2] = "trusted comment: versao 9.9.9";
  auto sem_global = l;
  sem_global.pop_back();
  // The other key's signature with this key's id put in: the key id matches, the math does not.
  auto outra = linhas(assinatura("pacote.outra.minisig"));
  // A signature line decodes to 74 bytes: a 2-byte algorithm tag, the 8-byte key id at offset 2
  // that memcpy overwrites, then the 64-byte Ed25519 signature.
  std::uint8_t raw[74];
  ASSERT_TRUE(shell::base64_decode_into(outra[1], raw));
  std::memcpy(raw + 2, k.key_id.data(), 8);
  auto outra_com_id = outra;
  outra_com_id[1] = teste::base64(std::string(reinterpret_cast<char*>(raw), sizeof raw));

  std::string mudado = pacote;
  mudado[3] ^= 1;
  struct Caso {
    const char* nome;
    std::string assinatura;
    std::string pacote;
    const char* erro;
  } casos[] = {
      {"pacote mudado depois de assinado", boa, mudado, "does not match"},
      {"pacote com um byte a mais", boa, pacote + "x", "does not match"},
      {"assinatura de outra chave", assinatura("pacote.outra.minisig"), pacote, "another key"},
      {"outra chave com o id desta", junta(outra_com_id), pacote, "does not match"},
      {"assinatura legada", assinatura("pacote.legado.minisig"), pacote, "legacy"},
      {"comentario confiavel trocado", junta(com_comentario), pacote, "trusted comment"},
      {"sem a assinatura global", junta(sem_global), pacote, "not a minisign signature"},
      {"texto vazio", "", pacote, "not a minisign signature"},
  };
  // Every case rewrites the same file, so each verification sees that case's own package bytes.
  for (const auto& c : casos) {
    auto arquivo = pasta.caminho() / "pacote";
    teste::escrever(arquivo, c.pacote);
    auto r = u::verify_file(k, c.assinatura, arquivo);
    ASSERT_FALSE(r) << c.nome;
    EXPECT_NE(r.error().find(c.erro), std::string::npos) << c.nome << ": " << r.error();
  }
}
