// The POSIX side of the platform interface where no other suite reaches it: the cores this process
// may use and whether a folder's storage rotates, each against an independent source (the affinity
// mask, lsblk); a job on a thread of its own stack size; removing a file.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/plataforma_comum.hpp"
#include "shell/core/platform.hpp"

namespace {

// lsblk's ROTA column for the block device `major:minor` ("0" or "1"), or empty when lsblk does
// not list it.
std::string rota_do_lsblk(unsigned maj, unsigned min) {
  const std::string alvo = std::to_string(maj) + ":" + std::to_string(min);
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen("lsblk -rno MAJ:MIN,ROTA 2>/dev/null", "r"), ::pclose);
  if (!p) return {};
  char linha[256];
  while (std::fgets(linha, sizeof linha, p.get()) != nullptr) {
    char dev[64], rota[8];
    if (std::sscanf(linha, "%63s %7s", dev, rota) == 2 && alvo == dev) return rota;
  }
  return {};
}

TEST(AvailableCores, FollowsTheAffinityMask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(shell::platform::available_cores(), static_cast<unsigned>(CPU_COUNT(&set)));
  // A thread narrowed to one core, as `taskset -c` narrows a process, sees one.
  unsigned visto = 0;
  std::thread([&] {
    cpu_set_t um;
    CPU_ZERO(&um);
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (CPU_ISSET(c, &set)) {
        CPU_SET(c, &um);
        break;
      }
    }
    if (sched_setaffinity(0, sizeof um, &um) == 0) visto = shell::platform::available_cores();
  }).join();
  EXPECT_EQ(visto, 1u);
}

TEST(StorageRotates, AsTheBlockDeviceSaysElseNo) {
  // No block device behind them: unknown, so no.
  EXPECT_FALSE(shell::platform::storage_rotates("/proc"));
  EXPECT_FALSE(shell::platform::storage_rotates("/dev/shm"));
  EXPECT_FALSE(shell::platform::storage_rotates("/no/such/folder"));

  const auto pasta = std::filesystem::temp_directory_path();
  struct stat st {};
  ASSERT_EQ(::stat(pasta.c_str(), &st), 0);
  const std::string rota = rota_do_lsblk(major(st.st_dev), minor(st.st_dev));
  if (rota.empty()) GTEST_SKIP() << pasta << " is not on a block device that lsblk lists";
  EXPECT_EQ(shell::platform::storage_rotates(pasta), rota == "1") << pasta;
}

TEST(RunOnThread, RunsTheJobOnAThreadOfItsOwnWithTheStackAskedFor) {
  // 24 MiB of a 32 MiB stack: three times what a thread gets by default here (8 MiB).
  teste::verificar_run_on_thread(32u << 20, 24u << 20);
}

TEST(RemoveFile, RemovesAFileAndLeavesWhatItCannot) {
  teste::PastaTemporaria t;
  teste::verificar_remove_file(t.caminho());
}

}  // namespace
