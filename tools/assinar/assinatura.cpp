/*
 * Builds and uses an Ed25519 key pair with libsodium, derived from a base64 seed. It returns
 * base64 signatures of exact bytes and writes the JSON file list. publicar chains the rest: it
 * collects and hashes the files under a folder, requires index.html, and copies each file under
 * its SHA-256 name. It then writes manifest.json and signs that same string into manifest.sig.
 * Failures come back as jogo::Resultado messages prefixed with the path involved; only
 * chave_de_teste aborts through shell::fatal.
 */
#include "assinatura.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "jogo/base64.hpp"
#include "jogo/caminho.hpp"
#include "jogo/digestos.hpp"
#include "shell/core/base64.hpp"
#include "shell/core/fatal.hpp"
#include "shell/core/sodium.hpp"

namespace assinar {
namespace fs = std::filesystem;

jogo::Resultado<Chave> chave_da_semente(std::string_view texto) {
  shell::sodium_ready();
  std::uint8_t semente[crypto_sign_SEEDBYTES];
  // White space around the seed is trimmed before decoding.
  if (!shell::base64_decode_into(jogo::aparar_espacos(texto), semente)) {
    return jogo::error("semente inválida: esperado base64 de 32 bytes");
  }
  Chave c{};
  crypto_sign_seed_keypair(c.publica, c.secreta, semente);
  // The seed is wiped from the stack once the pair is derived.
  sodium_memzero(semente, sizeof semente);
  return c;
}

jogo::Resultado<Chave> ler_semente(const fs::path& arquivo) {
  auto texto = ler_arquivo(arquivo);
  if (!texto) return jogo::error(texto.take_error());
  return chave_da_semente(*texto);
}

// This aborts rather than returning an error, because the fixtures need this key.
Chave chave_de_teste(const fs::path& fonte) {
  auto c = ler_semente(fonte / "tests/fixtures/chaves/lista.sec");
  if (!c) shell::fatal(c.error());
  return *c;
}

std::string chave_publica(const Chave& chave) { return shell::base64_encode(chave.publica); }

std::string assinar(const Chave& chave, std::string_view bytes) {
  std::uint8_t sig[crypto_sign_BYTES];
  // A 64-byte detached signature, which encodes to 88 base64 characters. Changing any byte of
  // `bytes`, a line end included, invalidates it.
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), chave.secreta);
  return shell::base64_encode(sig);
}

namespace {

void texto_json(std::string& s, std::string_view t) {
  s += '"';
  for (const char ch : t) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += ch;
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      s += esc;
    } else {
      s += ch;
    }
  }
  s += '"';
}

}  // namespace

std::string escrever_lista(std::uint32_t versao, std::string_view gerado, const std::vector<jogo::Arquivo>& arquivos) {
  std::string s = "{\"formato\":1,\"versao\":" + std::to_string(versao) + ",\"gerado\":";
  texto_json(s, gerado);
  s += ",\"arquivos\":[";
  for (std::size_t i = 0; i < arquivos.size(); ++i) {
    // The first entry is preceded by "\n" and later ones by ",\n", giving one entry per line; an
    // empty list gives "[\n]".
    s += i ? ",\n" : "\n";
    s += "{\"caminho\":";
    texto_json(s, arquivos[i].caminho);
    s += ",\"sha256\":";
    texto_json(s, arquivos[i].sha256);
    s += ",\"tamanho\":" + std::to_string(arquivos[i].tamanho) + "}";
  }
  s += "\n]}\n";
  return s;
}

jogo::Resultado<std::string> ler_arquivo(const fs::path& arquivo) {
  // Binary mode keeps the bytes unchanged on Windows, with no CRLF translation.
  std::ifstream f(arquivo, std::ios::binary);
  if (!f) return jogo::error(arquivo.string() + ": não abre");
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Reaching the end sets eof and fail but not bad, so only a real read error is reported.
  if (f.bad()) return jogo::error(arquivo.string() + ": erro de leitura");
  return bytes;
}

jogo::Resultado<void> escrever_arquivo(const fs::path& arquivo, std::string_view bytes) {
  std::ofstream f(arquivo, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  // Checked after close, so a failure when flushing is caught as well as a failure to open.
  if (!f) return jogo::error(arquivo.string() + ": não foi possível escrever");
  return {};
}

jogo::Resultado<std::vector<jogo::Arquivo>> arquivos_da_pasta(const fs::path& pasta) {
  std::error_code ec;
  std::set<std::string> caminhos;  // std::string orders byte by byte
  // The error_code overloads report an unreadable directory as a result instead of throwing.
  for (fs::recursive_directory_iterator it(pasta, fs::directory_options::follow_directory_symlink, ec), fim;
       !ec && it != fim; it.increment(ec)) {
    if (it->is_regular_file()) caminhos.insert(it->path().lexically_relative(pasta).generic_string());
  }
  if (ec) return jogo::error(pasta.string() + ": " + ec.message());
  std::vector<jogo::Arquivo> arquivos;
  for (const std::string& c : caminhos) {
    // The first path that breaks the rule fails the whole call, and it is checked only after the
    // full walk.
    if (!jogo::caminho_valido(c)) return jogo::error("caminho fora da regra: " + c);
    auto bytes = ler_arquivo(pasta / c);
    if (!bytes) return jogo::error(bytes.take_error());
    arquivos.push_back({c, jogo::sha256_hex(*bytes), bytes->size()});
  }
  return arquivos;
}

jogo::Resultado<void> publicar(const Chave& chave, const fs::path& pasta, std::uint32_t versao, std::string_view gerado,
                               const fs::path& saida) {
  auto arquivos = arquivos_da_pasta(pasta);
  if (!arquivos) return jogo::error(arquivos.take_error());
  if (!jogo::tem_index_html(*arquivos)) return jogo::error(pasta.string() + ": falta index.html");
  std::error_code ec;
  fs::create_directories(saida / "arquivos", ec);
  if (ec) return jogo::error((saida / "arquivos").string() + ": " + ec.message());
  for (const jogo::Arquivo& a : *arquivos) {
    // Files named by their hash store identical contents once, and overwrite_existing lets a
    // second run target the same saida.
    fs::copy_file(pasta / a.caminho, saida / "arquivos" / a.sha256, fs::copy_options::overwrite_existing, ec);
    if (ec) return jogo::error(a.caminho + ": " + ec.message());
  }
  const std::string lista = escrever_lista(versao, gerado, *arquivos);
  if (auto r = escrever_arquivo(saida / "manifest.json", lista); !r) return r;
  // The signature covers exactly the string written to manifest.json.
  return escrever_arquivo(saida / "manifest.sig", assinar(chave, lista) + "\n");
}

}  // namespace assinar
