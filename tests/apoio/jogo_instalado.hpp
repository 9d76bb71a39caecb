// A game folder with an installed version, as an update leaves it: the files of `fonte` published
// by the fixture signer with the development key, then put in place as instalado.json,
// instalado.sig and arquivos/<sha256>. Brings the file helpers (escrever_arquivos) that fill `fonte`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "arquivos_pasta.hpp"
#include "assinatura.hpp"

namespace teste {

// Publishes `fonte` as version `versao` into `pasta`/.publicado and installs it in `pasta`.
inline void instalar_jogo(const std::filesystem::path& fonte, const std::filesystem::path& pasta,
                          std::uint32_t versao) {
  namespace fs = std::filesystem;
  const auto pub = pasta / ".publicado";
  auto r = assinar::publicar(assinar::chave_de_teste(TORVANEL_FONTE), fonte, versao, "teste", pub);
  if (!r) throw std::runtime_error("publicar: " + r.error());
  fs::create_directories(pasta / "arquivos");
  fs::copy_file(pub / "manifest.json", pasta / "instalado.json", fs::copy_options::overwrite_existing);
  fs::copy_file(pub / "manifest.sig", pasta / "instalado.sig", fs::copy_options::overwrite_existing);
  fs::copy(pub / "arquivos", pasta / "arquivos", fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  fs::remove_all(pub);
}

}  // namespace teste
