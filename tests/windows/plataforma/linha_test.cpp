// A job on a thread of its own stack size on Windows, where the main thread's stack is whatever
// the executable was linked with.
#include <gtest/gtest.h>

#include "../../apoio/plataforma_comum.hpp"

namespace {

TEST(RunOnThread, RunsTheJobOnAThreadOfItsOwnWithTheStackAskedFor) {
  // 12 MiB of a 16 MiB stack: far beyond a thread's default reservation (the executable's, 2 MiB).
  teste::verificar_run_on_thread(16u << 20, 12u << 20);
}

}  // namespace
