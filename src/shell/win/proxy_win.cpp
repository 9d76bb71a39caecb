// Windows proxy settings: the proxy environment variables, else the current user's Internet
// Settings (the proxy configured in the system's network settings).
//
// How they combine: when the environment names any proxy, the environment alone decides (its
// NO_PROXY included). Otherwise, when Internet Settings has ProxyEnable set and a ProxyServer,
// that server is used, and the hosts that bypass it are NO_PROXY's plus ProxyOverride's.
#include <windows.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/platform.hpp"
#include "shell/core/proxy_env.hpp"
#include "shell/win/text_win.hpp"

namespace shell::platform {
namespace {

constexpr const wchar_t* kInternetSettings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Splits on ';' and on white space; empty pieces are dropped.
std::vector<std::string_view> split(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ';' || std::isspace(static_cast<unsigned char>(s[i]))) {
      if (i > start) out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "host:port" names an HTTP proxy; an address that already has a scheme is kept as it is.
std::string proxy_url(std::string_view address, std::string_view scheme) {
  address = trim(address);
  if (address.empty()) return {};
  if (address.find("://") != std::string_view::npos) return std::string(address);
  return std::string(scheme) + "://" + std::string(address);
}

// ProxyServer: either one "host:port" for every scheme, or "scheme=host:port" entries separated
// by ';' ("http=a:80;https=b:443;socks=c:1080"). A SOCKS entry serves the schemes that have none.
ProxySettings parse_proxy_server(std::string_view server) {
  ProxySettings p;
  std::string plain, socks;
  for (std::string_view entry : split(server)) {
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) {
      if (plain.empty()) plain = proxy_url(entry, "http");
      continue;
    }
    std::string scheme = lower(trim(entry.substr(0, eq)));
    std::string_view address = entry.substr(eq + 1);
    if (scheme == "http") {
      p.http = proxy_url(address, "http");
    } else if (scheme == "https") {
      p.https = proxy_url(address, "http");
    } else if (scheme == "socks") {
      socks = proxy_url(address, "socks4");
    }
  }
  p.all = !plain.empty() ? plain : socks;
  return p;
}

bool all_digits(std::string_view s) {
  if (s.empty() || s.size() > 3) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return std::stoi(std::string(s)) <= 255;
}

// One ProxyOverride entry in the download client's no-proxy syntax, or "" when it has no
// equivalent there. "<local>" (names without a dot) becomes the loopback names and addresses,
// "*.example.com" the domain ".example.com", "10.1.*" the network 10.1.0.0/16.
std::string bypass_entry(std::string_view e) {
  if (e == "<local>") return "localhost,127.0.0.1,::1";
  if (e == "*") return "*";
  if (e.size() > 2 && e.substr(0, 2) == "*.") {
    std::string_view rest = e.substr(1);
    return rest.find('*') == std::string_view::npos ? std::string(rest) : std::string();
  }
  if (e.size() > 2 && e.substr(e.size() - 2) == ".*") {
    std::string_view head = e.substr(0, e.size() - 2);
    std::vector<std::string_view> octets;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= head.size(); ++i) {
      if (i == head.size() || head[i] == '.') {
        octets.push_back(head.substr(start, i - start));
        start = i + 1;
      }
    }
    if (octets.size() > 3) return {};
    std::string net;
    for (auto o : octets) {
      if (!all_digits(o)) return {};
      net += std::string(o) + ".";
    }
    for (std::size_t i = octets.size(); i < 4; ++i) net += "0.";
    net.pop_back();
    return net + "/" + std::to_string(octets.size() * 8);
  }
  if (e.find('*') != std::string_view::npos) return {};
  return std::string(e);
}

void append_list(std::string& list, std::string_view item) {
  if (item.empty()) return;
  if (!list.empty()) list += ',';
  list += item;
}

std::optional<std::string> read_string(HKEY key, const wchar_t* name) {
  DWORD size = 0;
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, value.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  return win::to_utf8(value);
}

struct InternetSettings {
  bool enabled = false;
  std::string server;
  std::string bypass;
};

InternetSettings read_internet_settings() {
  InternetSettings s;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return s;
  }
  DWORD enable = 0;
  DWORD size = sizeof enable;
  if (RegGetValueW(key, nullptr, L"ProxyEnable", RRF_RT_DWORD, nullptr, &enable, &size) == ERROR_SUCCESS) {
    s.enabled = enable != 0;
  }
  s.server = read_string(key, L"ProxyServer").value_or("");
  s.bypass = read_string(key, L"ProxyOverride").value_or("");
  RegCloseKey(key);
  return s;
}

}  // namespace

ProxySettings system_proxy() {
  ProxySettings env = proxy_from_env([](const char* name) { return env_var(name); });
  if (!env.http.empty() || !env.https.empty() || !env.all.empty()) return env;

  InternetSettings is = read_internet_settings();
  if (!is.enabled) return env;
  ProxySettings p = parse_proxy_server(is.server);
  if (p.http.empty() && p.https.empty() && p.all.empty()) return env;
  p.no_proxy = env.no_proxy;
  for (std::string_view e : split(is.bypass)) append_list(p.no_proxy, bypass_entry(e));
  return p;
}

}  // namespace shell::platform
