// The update servers of the self-update tests, each a real nginx on 127.0.0.1 serving one folder:
// https with the test root's certificate, and the peers of the refusal cases (a self-signed
// certificate, a certificate of the test root for another host name, plain http).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "../../servers/servidor_teste.hpp"

namespace teste {

inline void sh(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
}

// A certificate of the test root for the name "outro.invalid" only, made in `pasta` as
// outro.pem and outro.key.
inline std::string certificado_outro_nome(const std::filesystem::path& pasta) {
  auto base = (pasta / "outro").string();
  auto raiz = fixtures_download();
  sh("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj '/CN=outro' -keyout " + base + ".key -out " +
     base + ".csr 2>/dev/null");
  std::ofstream(base + ".ext") << "subjectAltName=DNS:outro.invalid\n";
  sh("openssl x509 -req -in " + base + ".csr -CA " + (raiz / "raiz-teste.pem").string() + " -CAkey " +
     (raiz / "raiz-teste.key").string() + " -CAcreateserial -CAserial " + base + ".srl -days 2 -extfile " + base +
     ".ext -out " + base + ".pem 2>/dev/null");
  return base;
}

struct ServidoresAtualizacao {
  PastaTemporaria certs;
  NginxTeste confiavel, estranho, outro_nome, http;

  // `extra`: further directives for the trusted server.
  ServidoresAtualizacao(const std::filesystem::path& raiz, const std::string& extra)
      : confiavel({.raiz = raiz.string(), .tls = true, .extra = extra}),
        estranho({.raiz = raiz.string(),
                  .tls = true,
                  .certificado = (fixtures_download() / "autoassinado.pem").string(),
                  .chave = (fixtures_download() / "autoassinado.key").string()}),
        outro_nome({.raiz = raiz.string(),
                    .tls = true,
                    .certificado = certificado_outro_nome(certs.caminho()) + ".pem",
                    .chave = certs.caminho().string() + "/outro.key"}),
        http({.raiz = raiz.string()}) {}

  std::string https(const std::string& caminho) const { return confiavel.base() + caminho; }
  std::string https_estranho(const std::string& caminho) const { return estranho.base() + caminho; }
  std::string https_outro_nome(const std::string& caminho) const { return outro_nome.base() + caminho; }
  std::string url_http(const std::string& caminho) const { return http.base() + caminho; }
};

}  // namespace teste
