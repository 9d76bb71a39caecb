// Proxy settings from the current user's Internet Settings and the proxy variables, written by
// the test into the real registry and environment of the wine prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/core/platform.hpp"

namespace {

// The key under HKEY_CURRENT_USER that holds ProxyEnable, ProxyServer and ProxyOverride. SetUp
// opens it, or creates it when the prefix lacks it, so that every case can write into it.
constexpr const wchar_t* kChave = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
// Both spellings of each variable are cleared before every case. Otherwise a lowercase value left
// by one case could hide the uppercase value set by the next.
constexpr const wchar_t* kVariaveis[] = {L"http_proxy", L"HTTP_PROXY", L"https_proxy", L"HTTPS_PROXY",
                                         L"all_proxy",  L"ALL_PROXY",  L"no_proxy",    L"NO_PROXY"};

// One row of the table: what to write into the registry and the environment, and the settings
// system_proxy is expected to return for it.
struct Caso {
  const char* nome;
  // std::nullopt leaves ProxyEnable absent, which is a different case from writing 0.
  std::optional<DWORD> enable;
  const wchar_t* server;    // nullptr: no value
  const wchar_t* override;  // nullptr: no value
  std::vector<std::pair<const wchar_t*, const wchar_t*>> ambiente;
  shell::platform::ProxySettings esperado;  // http, https, no_proxy, all
};

// Saves the three values and the variables, and puts them back afterwards.
class ProxyTest : public ::testing::Test {
 protected:
  // Everything is saved before any case writes, so that TearDown can put the prefix back as it
  // found it.
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kChave, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                              &chave_, nullptr),
              ERROR_SUCCESS);
    for (const wchar_t* v : {L"ProxyEnable", L"ProxyServer", L"ProxyOverride"}) salvar_valor(v);
    for (const wchar_t* v : kVariaveis) {
      wchar_t buf[4096];
      // n is the length without the terminator, and 0 means the variable is unset, so only
      // variables that existed get recorded for restoring.
      DWORD n = GetEnvironmentVariableW(v, buf, 4096);
      if (n > 0) variaveis_.emplace_back(v, std::wstring(buf, n));
    }
  }
  void TearDown() override {
    // Values that did not exist at SetUp are deleted, so no case's writes outlive the test.
    for (auto& [nome, valor] : valores_) {
      if (valor) {
        RegSetValueExW(chave_, nome.c_str(), 0, valor->first, valor->second.data(),
                       static_cast<DWORD>(valor->second.size()));
      } else {
        RegDeleteValueW(chave_, nome.c_str());
      }
    }
    // Clearing every variable first removes any that a case set and that were absent originally;
    // only the saved ones are then put back.
    for (const wchar_t* v : kVariaveis) SetEnvironmentVariableW(v, nullptr);
    for (auto& [nome, valor] : variaveis_) SetEnvironmentVariableW(nome.c_str(), valor.c_str());
    RegCloseKey(chave_);
  }

  // Each case starts from an empty slate, with the three values deleted and all variables cleared,
  // so nothing carries over from the previous case.
  void escrever(const Caso& c) {
    RegDeleteValueW(chave_, L"ProxyEnable");
    RegDeleteValueW(chave_, L"ProxyServer");
    RegDeleteValueW(chave_, L"ProxyOverride");
    if (c.enable) {
      DWORD v = *c.enable;
      RegSetValueExW(chave_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }
    texto(L"ProxyServer", c.server);
    texto(L"ProxyOverride", c.override);
    for (const wchar_t* v : kVariaveis) SetEnvironmentVariableW(v, nullptr);
    for (auto& [nome, valor] : c.ambiente) SetEnvironmentVariableW(nome, valor);
  }

 private:
  void texto(const wchar_t* nome, const wchar_t* valor) {
    if (valor == nullptr) return;
    // The size counts the terminating null, as REG_SZ data needs: "<local>" has 7 characters, so
    // (7 + 1) * 2 = 16 bytes.
    RegSetValueExW(chave_, nome, 0, REG_SZ, reinterpret_cast<const BYTE*>(valor),
                   static_cast<DWORD>((wcslen(valor) + 1) * sizeof(wchar_t)));
  }
  void salvar_valor(const wchar_t* nome) {
    DWORD tipo = 0, tamanho = 0;
    // The first query passes no buffer and gets only the type and size. A failure, such as the
    // value not existing, is recorded as std::nullopt so that TearDown deletes the value instead
    // of restoring it.
    if (RegQueryValueExW(chave_, nome, nullptr, &tipo, nullptr, &tamanho) != ERROR_SUCCESS) {
      valores_.emplace_back(nome, std::nullopt);
      return;
    }
    std::vector<BYTE> dados(tamanho);
    RegQueryValueExW(chave_, nome, nullptr, &tipo, dados.data(), &tamanho);
    valores_.emplace_back(nome, std::make_pair(tipo, std::move(dados)));
  }

  HKEY chave_ = nullptr;
  // The value name, paired with its original type and raw bytes, or with std::nullopt when the
  // value was absent.
  std::vector<std::pair<std::wstring, std::optional<std::pair<DWORD, std::vector<BYTE>>>>> valores_;
  std::vector<std::pair<std::wstring, std::wstring>> variaveis_;
};

TEST_F(ProxyTest, CombinesInternetSettingsWithTheVariables) {
  const Caso casos[] = {
      {"nothing configured", std::nullopt, nullptr, nullptr, {}, {}},
      {"proxy switched off", 0, L"proxy.corp:8080", L"<local>", {}, {}},
      {"switched on without a server", 1, nullptr, L"<local>", {}, {}},
      {"one server for every scheme", 1, L"proxy.corp:8080", nullptr, {}, {"", "", "", "http://proxy.corp:8080"}},
      {"a server per scheme",
       1,
       L"http=p1.corp:80;https=p2.corp:443",
       nullptr,
       {},
       {"http://p1.corp:80", "http://p2.corp:443", "", ""}},
      {"per scheme with ftp and socks, spaces and capitals",
       1,
       L"ftp=f.corp:21; socks=s.corp:1080 ;HTTPS=p2.corp:443",
       nullptr,
       {},
       {"", "http://p2.corp:443", "", "socks4://s.corp:1080"}},
      {"an address that names its scheme",
       1,
       L"http=http://p1.corp:3128",
       nullptr,
       {},
       {"http://p1.corp:3128", "", "", ""}},
      {"every form of ProxyOverride",
       1,
       L"proxy.corp:8080",
       L"<local>;*.interno.example; 10.1.*;intranet;192.168.7.*;*meio*;10.256.*",
       {},
       {"", "", "localhost,127.0.0.1,::1,.interno.example,10.1.0.0/16,intranet,192.168.7.0/24",
        "http://proxy.corp:8080"}},
      {"override without <local>", 1, L"proxy.corp:8080", L"*", {}, {"", "", "*", "http://proxy.corp:8080"}},
      {"a proxy variable wins over Internet Settings",
       1,
       L"proxy.corp:8080",
       L"<local>",
       {{L"HTTPS_PROXY", L"http://env.example:3128"}, {L"NO_PROXY", L"env.example"}},
       {"", "http://env.example:3128", "env.example", ""}},
      {"NO_PROXY alone joins ProxyOverride",
       1,
       L"proxy.corp:8080",
       L"<local>",
       {{L"no_proxy", L"a.example"}},
       {"", "", "a.example,localhost,127.0.0.1,::1", "http://proxy.corp:8080"}},
      {"NO_PROXY alone with the proxy off",
       0,
       L"proxy.corp:8080",
       L"<local>",
       {{L"NO_PROXY", L"a.example"}},
       {"", "", "a.example", ""}},
  };
  for (const auto& c : casos) {
    escrever(c);
    auto p = shell::platform::system_proxy();
    // Each field is checked on its own and labelled with the case name, so a failure shows both
    // the case and the field.
    EXPECT_EQ(p.http, c.esperado.http) << c.nome;
    EXPECT_EQ(p.https, c.esperado.https) << c.nome;
    EXPECT_EQ(p.all, c.esperado.all) << c.nome;
    EXPECT_EQ(p.no_proxy, c.esperado.no_proxy) << c.nome;
  }
}

}  // namespace
