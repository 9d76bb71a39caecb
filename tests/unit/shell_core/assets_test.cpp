// The asset store: exact keys, the bytes back unchanged, content types by kind, and what the asset
// scheme answers.
#include <gtest/gtest.h>

#include "shell/core/assets.hpp"
#include "shell/core/brotli.hpp"
#include "shell/core/media_types.hpp"

namespace {

// Holds a compressed asset as the table needs it: its key, its Brotli stream and its uncompressed
// size. The empty entry keeps size 0.
struct Packed {
  std::string key, stream;
  std::size_t size;
};

TEST(Assets, LookupAndServing) {
  std::string big;
  // Builds 20000 bytes from (i*7919) mod 251, so each value lies in 0..250 and the data is not one
  // repeated byte.
  for (int i = 0; i < 20000; ++i) big.push_back(static_cast<char>((i * 7919) % 251));
  std::vector<Packed> files = {
      {"/launcher.html", shell::brotli_compress("<!doctype html><p>olá</p>", true), 0},
      {"/icones/config.png", shell::brotli_compress(big, false), 0},
      {"/vazio.json", shell::brotli_compress("", true), 0},
  };
  // Sizes are byte counts of the plain text; the á in olá takes two bytes in UTF-8.
  files[0].size = std::string("<!doctype html><p>olá</p>").size();
  files[1].size = big.size();
  std::vector<shell::EmbeddedAsset> table;
  for (const auto& f : files) {
    // Each entry points at the strings inside files, which stay alive for the whole test.
    table.push_back({f.key.c_str(), reinterpret_cast<const unsigned char*>(f.stream.data()), f.stream.size(), f.size});
  }
  shell::AssetStore store(table);

  EXPECT_EQ(*store.read("/icones/config.png"), big);
  EXPECT_EQ(*store.read("/vazio.json"), "");
  // Keys match exactly: letter case counts, the leading slash is required, and a folder prefix is
  // not an asset.
  EXPECT_EQ(store.find("/Launcher.html"), nullptr);
  EXPECT_EQ(store.find("launcher.html"), nullptr);
  EXPECT_EQ(store.find("/icones"), nullptr);

  // Unlike the game scheme, this one percent-decodes the path (%2F finds the PNG) and drops the
  // query and fragment. It answers HEAD with an empty body and POST with 405, and sends only
  // Content-Type.
  const struct {
    const char* method;
    const char* url;
    int status;
    const char* type;
    std::string body;
  } cases[] = {
      {"GET", "app://localhost/launcher.html", 200, "text/html", "<!doctype html><p>olá</p>"},
      {"GET", "app://localhost/launcher.html?x=1#y", 200, "text/html", "<!doctype html><p>olá</p>"},
      {"GET", "app://localhost/icones/config.png", 200, "image/png", big},
      {"GET", "app://localhost/icones%2Fconfig.png", 200, "image/png", big},
      {"HEAD", "app://localhost/launcher.html", 200, "text/html", ""},
      {"GET", "app://localhost/LAUNCHER.HTML", 404, "text/plain", "not found"},
      {"GET", "app://localhost/", 404, "text/plain", "not found"},
      {"GET", "app://localhost", 404, "text/plain", "not found"},
      {"GET", "app://localhost/../launcher.html", 404, "text/plain", "not found"},
      {"POST", "app://localhost/launcher.html", 405, "text/plain", "method not allowed"},
  };
  for (const auto& c : cases) {
    auto r = store.serve({c.method, c.url, {}, ""});
    EXPECT_EQ(r.status, c.status) << c.url;
    ASSERT_EQ(r.headers.size(), 1u);
    EXPECT_EQ(r.headers[0], (std::pair<std::string, std::string>{"Content-Type", c.type})) << c.url;
    EXPECT_EQ(r.body.view(), c.body) << c.url;
  }
}

// A stream that fails to decompress makes read fail and serve answer 404, the same as an absent
// key.
TEST(Assets, CorruptStreamIsAnError) {
  static const unsigned char junk[] = {0xff, 0xff, 0xff, 0x00};
  shell::EmbeddedAsset a{"/x.json", junk, sizeof junk, 10};
  shell::AssetStore store(std::span<const shell::EmbeddedAsset>(&a, 1));
  EXPECT_FALSE(store.read("/x.json").ok());
  EXPECT_EQ(store.serve({"GET", "app://localhost/x.json", {}, ""}).status, 404);
}

// Types follow the extension without regard to case, as SAIR.PNG shows, and a dot in a folder name
// does not count as an extension.
TEST(Assets, ContentTypeByKind) {
  const std::pair<const char*, const char*> cases[] = {
      {"/launcher.html", "text/html"},
      {"/launcher-config.json", "application/json"},
      {"/discord_posts.json", "application/json"},
      {"/abertura_fundo.png", "image/png"},
      {"/icones/SAIR.PNG", "image/png"},
      {"/a.js", "text/javascript"},
      {"/a.css", "text/css"},
      {"/semextensao", "application/octet-stream"},
      {"/pasta.d/arquivo", "application/octet-stream"},
  };
  for (const auto& [k, t] : cases) EXPECT_EQ(shell::content_type_for(k), t) << k;
}

}  // namespace
