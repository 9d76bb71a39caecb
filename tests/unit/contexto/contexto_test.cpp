// The compiled-in version: the build's own, in the configuration and, parsed, in the package
// metadata that the self-update compares with the version a manifest announces.
#include <gtest/gtest.h>

#include "main/contexto.hpp"

namespace {

TEST(Contexto, AVersaoEADaCompilacao) {
  EXPECT_EQ(torvanel::configuracao().version, TORVANEL_VERSAO);
  const shell::Context ctx = torvanel::contexto(shell::AssetStore());
  EXPECT_EQ(ctx.config.version, TORVANEL_VERSAO);
  const auto esperada = shell::parse_semver(TORVANEL_VERSAO);
  ASSERT_TRUE(esperada);
  EXPECT_EQ(shell::compare(ctx.package.version, *esperada), 0);
}

}  // namespace
