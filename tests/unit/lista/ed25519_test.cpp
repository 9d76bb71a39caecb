// Strict Ed25519 as the list requires it, pinned with vectors so that a libsodium that loosens any
// rule (S below L, no small-order R or A, no cofactor) fails here. Each case goes through
// verificar_lista with an explicit key: a message that is not a list but carries a good signature
// stops at "lista de arquivos ilegível", one whose signature fails stops earlier.
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <string>
#include <vector>

#include "assinatura.hpp"
#include "jogo/lista.hpp"
#include "shell/core/base64.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string nao_confere = "a assinatura da lista de arquivos não confere";
const std::string ilegivel = "lista de arquivos ilegível";
const std::string chave_invalida = "chave pública inválida";

Bytes hex(std::string_view h) {
  Bytes b;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return b;
}

std::string b64(const Bytes& b) { return shell::base64_encode(b); }
std::string texto(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::string resultado(std::string_view lista, const Bytes& assinatura, const Bytes& chave) {
  auto r = jogo::verificar_lista(lista, b64(assinatura), b64(chave));
  return r ? "" : r.error();
}

// The group order L, little-endian.
const Bytes ordem_l = hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");

// S + L (S < L, so the sum fits in 256 bits).
Bytes somar_l(Bytes assinatura) {
  unsigned vai = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned s = assinatura[32 + i] + ordem_l[i] + vai;
    assinatura[32 + i] = static_cast<std::uint8_t>(s);
    vai = s >> 8;
  }
  return assinatura;
}

// The encodings of the eight points of small order (order 1, 2, 4, 8), canonical form.
const std::array<const char*, 8> ordem_pequena = {
    "0100000000000000000000000000000000000000000000000000000000000000",  // identity
    "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // order 2
    "0000000000000000000000000000000000000000000000000000000000000000",  // order 4
    "0000000000000000000000000000000000000000000000000000000000000080",  // order 4
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",  // order 8
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",  // order 8
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",  // order 8
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",  // order 8
};

struct Par {
  Bytes publica, secreta;
};

Par par_aleatorio() {
  Par p{Bytes(32), Bytes(64)};
  crypto_sign_keypair(p.publica.data(), p.secreta.data());
  return p;
}

Bytes assinar_com(const Bytes& secreta, std::string_view m) {
  Bytes s(64);
  crypto_sign_detached(s.data(), nullptr, reinterpret_cast<const unsigned char*>(m.data()), m.size(), secreta.data());
  return s;
}

// k = SHA-512(R || A || M) reduced mod L.
Bytes desafio(const Bytes& r, const Bytes& a, std::string_view m) {
  crypto_hash_sha512_state h;
  crypto_hash_sha512_init(&h);
  crypto_hash_sha512_update(&h, r.data(), 32);
  crypto_hash_sha512_update(&h, a.data(), 32);
  crypto_hash_sha512_update(&h, reinterpret_cast<const unsigned char*>(m.data()), m.size());
  std::uint8_t d[64];
  crypto_hash_sha512_final(&h, d);
  Bytes k(32);
  crypto_core_ed25519_scalar_reduce(k.data(), d);
  return k;
}

Bytes somar_pontos(const Bytes& p, const Bytes& q) {
  Bytes r(32);
  EXPECT_EQ(crypto_core_ed25519_add(r.data(), p.data(), q.data()), 0);
  return r;
}

// A list that passes every rule, varied by `n` so that each one hashes differently.
std::string lista_valida(int n) {
  return R"({"formato":1,"versao":1,"gerado":")" + std::to_string(n) +
         R"(","arquivos":[{"caminho":"index.html","sha256":")" + std::string(64, '0') + R"(","tamanho":1}]})";
}

}  // namespace

TEST(Ed25519Estrito, VetoresDaRfc8032) {
  struct Vetor {
    const char *semente, *publica, *mensagem, *assinatura;
  };
  const Vetor vetores[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2"
       "4655141438e7a100b"},
      {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302ae"
       "eb00d291612bb0c00"},
      {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
       "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28"
       "dc027beceea1ec40a"},
      {"833fe62409237b9d62ec77587520911e9a759cec1d19755b7da901b96dca3d42",
       "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80"
       "e2a9ac94fa54ca49f",
       "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e0303dca179c138ac17"
       "ad9bef1177331a704"},
  };
  for (const Vetor& v : vetores) {
    SCOPED_TRACE(v.publica);
    const Bytes semente = hex(v.semente), publica = hex(v.publica), assinatura = hex(v.assinatura);
    const std::string m = texto(hex(v.mensagem));
    Bytes pk(32), sk(64);
    crypto_sign_seed_keypair(pk.data(), sk.data(), semente.data());
    EXPECT_EQ(pk, publica);
    EXPECT_EQ(assinar_com(sk, m), assinatura);
    EXPECT_EQ(resultado(m, assinatura, publica), ilegivel);  // signature good, not a list
    EXPECT_EQ(resultado(m + "x", assinatura, publica), nao_confere);
    Bytes outra = assinatura;
    outra[0] ^= 1;
    EXPECT_EQ(resultado(m, outra, publica), nao_confere);
  }
}

TEST(Ed25519Estrito, AssinaturasRecusadas) {
  const Par par = par_aleatorio();
  const std::string lista = lista_valida(0);
  const Bytes boa = assinar_com(par.secreta, lista);
  ASSERT_EQ(resultado(lista, boa, par.publica), "");

  Bytes s_bit_alto = boa;
  s_bit_alto[63] |= 0x80;
  const Par outro = par_aleatorio();

  struct Caso {
    const char* nome;
    Bytes assinatura;
  };
  std::vector<Caso> casos = {
      {"S + L", somar_l(boa)},
      {"S com o bit alto", s_bit_alto},
      {"outra chave", assinar_com(outro.secreta, lista)},
  };
  for (const char* r : ordem_pequena) {
    Bytes a = boa;
    const Bytes rb = hex(r);
    std::copy(rb.begin(), rb.end(), a.begin());
    casos.push_back({r, a});
  }
  for (const Caso& c : casos) EXPECT_EQ(resultado(lista, c.assinatura, par.publica), nao_confere) << c.nome;
}

// With A and R of small order and S = 0, [S]B - [k]A = R holds for the identity whatever the
// message: a verifier without the small-order rule accepts it. Every small-order key is a curve
// point, so it passes the key check and fails the verification.
TEST(Ed25519Estrito, ChaveDeOrdemPequenaNaoVerifica) {
  Bytes forjada(64, 0);
  forjada[0] = 1;  // R = identity, S = 0
  for (const char* a : ordem_pequena) EXPECT_EQ(resultado(lista_valida(0), forjada, hex(a)), nao_confere) << a;
}

// A key of mixed order A = [a]B + T (T of order 8) is neither small order nor rejected. With
// R = -[k]T of small order and S = k a, [S]B - [k]A = R exactly, so a verifier that skips the
// small-order rule for R accepts the signature; the strict one must not. A genuine signature
// under the same key whose k is a multiple of 8 must still pass: no cofactor, no subgroup check.
TEST(Ed25519Estrito, ROrdemPequenaComChaveDeOrdemMista) {
  const Bytes t = hex(ordem_pequena[4]);
  std::array<Bytes, 8> multiplos;  // [j]T
  multiplos[0] = hex(ordem_pequena[0]);
  for (std::size_t j = 1; j < 8; ++j) multiplos[j] = somar_pontos(multiplos[j - 1], t);

  Bytes a(32), ab(32);
  crypto_core_ed25519_scalar_random(a.data());
  ASSERT_EQ(crypto_scalarmult_ed25519_base_noclamp(ab.data(), a.data()), 0);
  const Bytes chave = somar_pontos(ab, t);

  bool forjou = false, aceitou = false;
  for (int n = 0; n < 400 && !(forjou && aceitou); ++n) {
    const std::string lista = lista_valida(n);
    for (std::size_t j = 0; j < 8 && !forjou; ++j) {
      const Bytes k = desafio(multiplos[j], chave, lista);
      if (static_cast<std::size_t>((8 - (k[0] & 7)) % 8) != j) continue;
      Bytes assinatura(multiplos[j]);
      assinatura.resize(64);
      crypto_core_ed25519_scalar_mul(assinatura.data() + 32, k.data(), a.data());
      EXPECT_EQ(resultado(lista, assinatura, chave), nao_confere) << "R = [" << j << "]T";
      forjou = true;
    }
    if (!aceitou) {
      // R = [r]B, S = r + k a: [S]B - [k]A = R - [k]T, equal to R when k is a multiple of 8.
      Bytes r(32), rb(32);
      crypto_core_ed25519_scalar_random(r.data());
      ASSERT_EQ(crypto_scalarmult_ed25519_base_noclamp(rb.data(), r.data()), 0);
      const Bytes k = desafio(rb, chave, lista);
      if ((k[0] & 7) != 0) continue;
      Bytes ka(32), assinatura(rb);
      crypto_core_ed25519_scalar_mul(ka.data(), k.data(), a.data());
      assinatura.resize(64);
      crypto_core_ed25519_scalar_add(assinatura.data() + 32, r.data(), ka.data());
      EXPECT_EQ(resultado(lista, assinatura, chave), "");
      aceitou = true;
    }
  }
  EXPECT_TRUE(forjou && aceitou);
}

TEST(Ed25519Estrito, ChavePublicaInvalida) {
  const std::string boa = jogo::chave_lista_embutida().data();
  const Bytes rfc = hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  std::string url = b64(rfc);  // has a '/'
  ASSERT_NE(url.find('/'), std::string::npos);
  for (char& c : url) c = c == '/' ? '_' : c == '+' ? '-' : c;
  std::string bits = boa;  // nonzero leftover bits in the last character
  bits[42] = static_cast<char>(bits[42] + 1);

  struct Caso {
    const char* nome;
    std::string chave;
    std::string esperado;
  };
  const Caso casos[] = {
      {"vazia", "", chave_invalida},
      {"sem o '='", boa.substr(0, 43), chave_invalida},
      {"URL-safe", url, chave_invalida},
      {"bits sobrando", bits, chave_invalida},
      {"31 bytes", b64(Bytes(31, 1)), chave_invalida},
      {"33 bytes", b64(Bytes(33, 1)), chave_invalida},
      {"y = p", b64(hex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")), chave_invalida},
      {"y = p + 1", b64(hex("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")), chave_invalida},
      {"y = 2^255 - 1", b64(hex("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")), chave_invalida},
      {"y = 2 fora da curva", b64(hex("0200000000000000000000000000000000000000000000000000000000000000")),
       chave_invalida},
      {"x = 0 com o bit de sinal (y = 1)", b64(hex("0100000000000000000000000000000000000000000000000000000000000080")),
       chave_invalida},
      {"x = 0 com o bit de sinal (y = -1)",
       b64(hex("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff")), chave_invalida},
      {"y = 3 na curva", b64(hex("0300000000000000000000000000000000000000000000000000000000000000")), nao_confere},
      {"com espaços em volta", " \t" + boa + "\r\n", ""},
  };
  const std::string lista = lista_valida(0);
  const std::string sig = assinar::assinar(assinar::chave_de_teste(TORVANEL_FONTE), lista);
  for (const Caso& c : casos) {
    auto r = jogo::verificar_lista(lista, sig, c.chave);
    EXPECT_EQ(r ? "" : r.error(), c.esperado) << c.nome;
  }
}

// The key check decodes points as RFC 8032 does. For random encodings (y below p and x nonzero
// with overwhelming probability), libsodium's point addition is an independent judge of whether
// the bytes lie on the curve, small order or not.
TEST(Ed25519Estrito, DecodificacaoDaChaveConcordaComACurva) {
  const Bytes base = hex("5866666666666666666666666666666666666666666666666666666666666666");
  const Bytes sig(64, 0);
  int na_curva = 0;
  for (int i = 0; i < 400; ++i) {
    Bytes p(32), soma(32);
    randombytes_buf(p.data(), p.size());
    const bool esperado = crypto_core_ed25519_add(soma.data(), p.data(), base.data()) == 0;
    na_curva += esperado;
    EXPECT_EQ(resultado("x", sig, p), esperado ? nao_confere : chave_invalida) << b64(p);
  }
  EXPECT_GT(na_curva, 100);
  EXPECT_LT(na_curva, 300);
}
