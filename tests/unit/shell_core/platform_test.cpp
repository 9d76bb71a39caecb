// The POSIX side of the platform interface where no other suite reaches it: a job on a thread of
// its own stack size, and removing a file.
#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/plataforma_comum.hpp"

namespace {

TEST(RunOnThread, RunsTheJobOnAThreadOfItsOwnWithTheStackAskedFor) {
  // 24 MiB of a 32 MiB stack: three times what a thread gets by default here (8 MiB).
  teste::verificar_run_on_thread(32u << 20, 24u << 20);
}

TEST(RemoveFile, RemovesAFileAndLeavesWhatItCannot) {
  teste::PastaTemporaria t;
  teste::verificar_remove_file(t.caminho());
}

}  // namespace
