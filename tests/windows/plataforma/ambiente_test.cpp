// Environment, known folder, random bytes and the private scheme's address form on Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/core/platform.hpp"

namespace {

using shell::platform::env_var;
using shell::platform::local_data_dir;

// Sets (or, with nullopt, removes) a variable for the life of the object; restores it after.
class VariavelTemporaria {
 public:
  VariavelTemporaria(const wchar_t* nome, std::optional<std::wstring> valor) : nome_(nome) {
    wchar_t buf[32768];
    DWORD n = GetEnvironmentVariableW(nome, buf, 32768);
    if (n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND) antigo_ = std::wstring(buf, n);
    SetEnvironmentVariableW(nome, valor ? valor->c_str() : nullptr);
  }
  ~VariavelTemporaria() { SetEnvironmentVariableW(nome_, antigo_ ? antigo_->c_str() : nullptr); }

 private:
  const wchar_t* nome_;
  std::optional<std::wstring> antigo_;
};

std::filesystem::path local_app_data() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", buf, MAX_PATH);
  return std::filesystem::path(std::wstring(buf, n));
}

TEST(EnvVar, ReadsUtf16AndRefusesUnpairedSurrogates) {
  struct Caso {
    std::optional<std::wstring> valor;
    std::optional<std::string> esperado;
  };
  const Caso casos[] = {
      {std::nullopt, std::nullopt},  // unset
      {L"", ""},                     // set, empty
      {L"C:\\Jogos\\torvanel", "C:\\Jogos\\torvanel"},
      {L" a\u00e7\u00e3o \u6e38\u620f ", " a\xc3\xa7\xc3\xa3o \xe6\xb8\xb8\xe6\x88\x8f "},
      {L"\U0001F3AE", "\xf0\x9f\x8e\xae"},                 // a surrogate pair
      {std::wstring(5000, L'x'), std::string(5000, 'x')},  // longer than a first guess
      {L"a\xD800"
       L"b",
       std::nullopt},  // high surrogate alone
      {L"a\xDC00"
       L"b",
       std::nullopt},                   // low surrogate alone
      {L"fim\xD83C", std::nullopt},     // high surrogate at the end
      {L"\xDF2E\xD83C", std::nullopt},  // the pair reversed
  };
  for (const auto& c : casos) {
    VariavelTemporaria v(L"TORVANEL_PASTA_JOGO", c.valor);
    EXPECT_EQ(env_var("TORVANEL_PASTA_JOGO"), c.esperado)
        << "value of " << (c.valor ? c.valor->size() : 0) << " UTF-16 units";
  }
}

TEST(LocalDataDir, IsTheKnownFolderJoinedWithTheIdentifier) {
  auto dir = local_data_dir("com.halvenmoor.torvanel");
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(*dir, local_app_data() / L"com.halvenmoor.torvanel");
  EXPECT_TRUE(std::filesystem::is_directory(dir->parent_path()));

  // The identifier is UTF-8; the folder name must come out as the same characters.
  auto outro = local_data_dir("com.exemplo.a\xc3\xa7\xc3\xa3o");
  ASSERT_TRUE(outro.ok());
  EXPECT_EQ(outro->filename().wstring(), L"com.exemplo.a\u00e7\u00e3o");
}

// Points the user's local application data folder at a folder that does not exist, so that the
// known folder cannot be found; puts the old value back afterwards.
class PastaLocalAusente {
 public:
  PastaLocalAusente() {
    RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                  KEY_QUERY_VALUE | KEY_SET_VALUE, &chave_);
    DWORD n = sizeof antigo_;
    if (RegQueryValueExW(chave_, kValor, nullptr, &tipo_, reinterpret_cast<BYTE*>(antigo_), &n) == ERROR_SUCCESS) {
      tamanho_ = n;
    }
    const wchar_t ausente[] = L"C:\\nao\\existe\\AppData\\Local";
    RegSetValueExW(chave_, kValor, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(ausente), sizeof ausente);
  }
  ~PastaLocalAusente() {
    if (tamanho_ > 0) {
      RegSetValueExW(chave_, kValor, 0, tipo_, reinterpret_cast<const BYTE*>(antigo_), tamanho_);
    } else {
      RegDeleteValueW(chave_, kValor);
    }
    RegCloseKey(chave_);
  }

 private:
  static constexpr const wchar_t* kValor = L"Local AppData";
  HKEY chave_ = nullptr;
  DWORD tipo_ = REG_EXPAND_SZ;
  DWORD tamanho_ = 0;
  wchar_t antigo_[MAX_PATH] = {};
};

TEST(LocalDataDir, UnknownPathWhenTheKnownFolderCannotBeFound) {
  {
    PastaLocalAusente ausente;
    auto dir = local_data_dir("com.halvenmoor.torvanel");
    ASSERT_FALSE(dir.ok());
    EXPECT_EQ(dir.error(), "unknown path");
  }
  EXPECT_TRUE(local_data_dir("com.halvenmoor.torvanel").ok()) << "the old value was not put back";
}

TEST(RandomBytes, GivesFreshBytesOfTheAskedLength) {
  for (std::size_t n : {24u, 32u}) {
    auto a = shell::platform::random_bytes(n);
    auto b = shell::platform::random_bytes(n);
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    EXPECT_EQ(a->size(), n);
    EXPECT_NE(*a, *b);
  }
}

TEST(SchemeRoot, WebView2ServesAPrivateSchemeOverHttp) {
  EXPECT_EQ(shell::platform::scheme_root("jogo"), "http://jogo.localhost/");
}

}  // namespace
