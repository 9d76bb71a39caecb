/*
 * Exercises the updater's install path on disk. create_staged_file makes a dot-prefixed .update
 * file beside the target, and install_executable renames it over the executable. Updater::install
 * checks the minisign signature before installing, and remove_stale_staged_files deletes leftover
 * staged files. Each test ends by requiring the folder to hold exactly the expected names, so a
 * staged file left behind fails it. The write-permission test forks, so that a root runner can
 * attempt the staging as user 65534.
 */
#include <gtest/gtest.h>

#include <set>

#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apoio/arquivos_pasta.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "apoio/updater_teste.hpp"
#include "shell/plugins/updater/install.hpp"
#include "shell/plugins/updater/self_update.hpp"

namespace fs = std::filesystem;
namespace u = shell::updater;

namespace {

// Writes the content through the staged file's stream and returns the path given by keep(); that
// path is what each test hands to the install calls.
fs::path preparar(const fs::path& pasta, const std::string& conteudo) {
  auto s = u::create_staged_file(pasta, "torvanel");
  EXPECT_TRUE(s) << s.error();
  std::fwrite(conteudo.data(), 1, conteudo.size(), s->file.get());
  return s->keep();
}

}  // namespace

TEST(Install, ReplacesTheExecutableInOneStep) {
  teste::PastaTemporaria pasta;
  auto alvo = pasta.caminho() / "torvanel";
  teste::escrever(alvo, "velho");
  auto staged = preparar(pasta.caminho(), "novo");
  // The staged name starts with a dot and the target's name, and it ends in .update. The leftover
  // test below relies on this exact form.
  EXPECT_EQ(staged.filename().string().rfind(".torvanel.", 0), 0u);
  EXPECT_EQ(staged.extension(), ".update");
  auto r = u::install_executable(staged, alvo);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(teste::ler(alvo), "novo");
  // The installed file must carry mode 0755, and only the target's name may remain in the folder,
  // so no staged file survives the install.
  EXPECT_EQ(fs::status(alvo).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(teste::nomes(pasta.caminho()), std::set<std::string>{"torvanel"});
}

TEST(Install, FailureCleansUpAndLeavesTheExecutableAsItWas) {
  teste::PastaTemporaria pasta;
  // A rename over a non-empty folder fails after the file is ready.
  auto alvo = pasta.caminho() / "torvanel";
  // A non-empty folder as the target lets staging succeed but makes the final rename fail. The
  // error must carry the OS code, the staged file must be gone and the folder's content must be
  // untouched.
  fs::create_directory(alvo);
  teste::escrever(alvo / "dentro", "x");
  auto staged = preparar(pasta.caminho(), "novo");
  auto r = u::install_executable(staged, alvo);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
  EXPECT_EQ(teste::nomes(pasta.caminho()), std::set<std::string>{"torvanel"});
  EXPECT_EQ(teste::ler(alvo / "dentro"), "x");
}

TEST(Install, FolderWithoutWriteRightsIsRefusedBeforeTheDownload) {
  teste::PastaTemporaria pasta;
  auto alvo = pasta.caminho() / "torvanel";
  teste::escrever(alvo, "velho");
  // 0755 first gives the owner write rights. A non-root runner then removes them itself, while a
  // root runner keeps them and relies on the child switching to uid and gid 65534.
  fs::permissions(pasta.caminho(), fs::perms(0755));
  // Root writes anywhere; the attempt runs in a child that has become an ordinary user.
  if (geteuid() != 0) fs::permissions(pasta.caminho(), fs::perms(0555));
  pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    // Exit 3 marks a failed switch of user and 1 a wrong outcome. 0 means staging was refused with
    // the EACCES text, and the parent accepts only 0.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    auto s = u::create_staged_file(pasta.caminho(), "torvanel");
    _exit(!s && s.error() == "Permission denied (os error 13)" ? 0 : 1);
  }
  int status = 0;
  waitpid(filho, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // A refused staging creates nothing and leaves the old executable's bytes in place.
  EXPECT_EQ(teste::nomes(pasta.caminho()), std::set<std::string>{"torvanel"});
  EXPECT_EQ(teste::ler(alvo), "velho");
}

TEST(Install, InstallsOnlyWhatTheSignatureConfirms) {
  u::UpdaterSettings cfg;
  cfg.endpoint = "https://updates.torvanel.invalid/latest.json";
  cfg.pubkey = teste::pubkey_dev();
  cfg.current_version = "0.140.1";
  u::Updater updater(cfg);
  u::Update update;
  update.version = "0.141.0";
  update.package.url = "https://updates.torvanel.invalid/torvanel";
  update.package.signature = teste::ler(teste::fixture("updater/pacote.bin.minisig"));
  std::string pacote = teste::ler(teste::fixture("updater/pacote.bin"));

  teste::PastaTemporaria pasta;
  auto alvo = pasta.caminho() / "torvanel";
  teste::escrever(alvo, "velho");
  // Changing the last byte of the signed package must make install fail verification before the
  // target is touched, and the staged file must still be removed.
  std::string mudado = pacote;
  mudado.back() = '!';
  auto r = updater.install(update, preparar(pasta.caminho(), mudado), alvo);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("does not match"), std::string::npos) << r.error();
  EXPECT_EQ(teste::ler(alvo), "velho");
  EXPECT_EQ(teste::nomes(pasta.caminho()), std::set<std::string>{"torvanel"});

  // The unmodified package installs, so the target's bytes become exactly the package's.
  auto ok = updater.install(update, preparar(pasta.caminho(), pacote), alvo);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(teste::ler(alvo), pacote);

  // A key setting that does not read refuses every install and leaves nothing behind.
  cfg.pubkey = "AAAA";
  u::Updater sem_chave(cfg);
  auto sem = sem_chave.install(update, preparar(pasta.caminho(), pacote), alvo);
  ASSERT_FALSE(sem);
  EXPECT_EQ(teste::nomes(pasta.caminho()), std::set<std::string>{"torvanel"});
}

TEST(Install, LeftoversOfEarlierDownloadsGoThoseInUseStay) {
  teste::PastaTemporaria pasta;
  const auto exe = pasta.caminho() / "torvanel";
  teste::escrever(exe, "programa");
  // Two real staged files: em_uso is passed as in use and must survive, while resto is not and
  // must be deleted.
  const auto em_uso = preparar(pasta.caminho(), "aguarda instalar");
  const auto resto = preparar(pasta.caminho(), "parou no meio");
  // Not this program's staged files: another program's, other forms of the name, a folder.
  const std::vector<std::string> ficam = {".outro.0123456789abcdef.update", ".torvanel.0123456789ABCDEF.update",
                                          ".torvanel.0123456789abcde.update", ".torvanel.0123456789abcdef.update.x",
                                          "torvanel.0123456789abcdef.update"};
  // All these names survive, so only the exact form is removed: a dot, the target's name, a dot,
  // 16 lowercase hex digits and .update.
  for (const auto& n : ficam) teste::escrever(pasta.caminho() / n, "x");
  // A folder with a matching name is kept in the expected set, so only files that match are
  // removed.
  fs::create_directory(pasta.caminho() / ".torvanel.fedcba9876543210.update");
  const std::vector<fs::path> uso = {em_uso};
  u::remove_stale_staged_files(exe, uso);
  std::set<std::string> esperado(ficam.begin(), ficam.end());
  esperado.insert({"torvanel", em_uso.filename().string(), ".torvanel.fedcba9876543210.update"});
  EXPECT_EQ(teste::nomes(pasta.caminho()), esperado);
  EXPECT_FALSE(fs::exists(resto));
}
