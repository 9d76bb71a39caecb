// The executable's resources (icon group 32512, version block, manifest) and the default window
// icon, read back from this test executable, which carries the launcher's resource script.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shell/core/icon.hpp"
#include "shell/win/icon_win.hpp"

namespace {

// The project's version, as the build writes it into the version block.
#define TORVANEL_LARGO_(texto) L##texto
// The two levels make TORVANEL_VERSAO expand before ## pastes the L prefix. With one level, the
// macro's name itself would be pasted.
#define TORVANEL_LARGO(texto) TORVANEL_LARGO_(texto)
constexpr const wchar_t* kVersao = TORVANEL_LARGO(TORVANEL_VERSAO);

// Full path of this executable, which the file-based version API needs.
std::wstring esta_exe() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return std::wstring(buf, n);
}

// A null module means this executable. An absent resource gives an empty vector, which callers
// treat as size zero. The bytes are copied out of the loaded module into the vector.
std::vector<BYTE> recurso(LPCWSTR id, LPCWSTR tipo) {
  HRSRC r = FindResourceW(nullptr, id, tipo);
  if (r == nullptr) return {};
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, r)));
  return std::vector<BYTE>(p, p + SizeofResource(nullptr, r));
}

#pragma pack(push, 2)
// pack(2) gives the 14-byte entry of the resource format. With default alignment the struct would
// be 16 bytes, and every entry after the first would be read at the wrong offset.
struct EntradaGrupo {  // one image of an icon group resource
  BYTE largura, altura, cores, reservado;
  WORD planos, bits;
  DWORD tamanho;
  WORD id;
};
#pragma pack(pop)

// The resource is a 6-byte header, with the entry count at offset 4, followed by the entries. The
// loop stops at the count or before an entry that would run past the data, so a short resource
// yields fewer entries.
std::vector<EntradaGrupo> grupo(int id) {
  auto g = recurso(MAKEINTRESOURCEW(id), RT_GROUP_ICON);
  std::vector<EntradaGrupo> out;
  if (g.size() < 6) return out;
  WORD n = 0;
  std::memcpy(&n, g.data() + 4, 2);
  for (WORD i = 0; i < n && 6 + (i + 1) * sizeof(EntradaGrupo) <= g.size(); ++i) {
    EntradaGrupo e;
    std::memcpy(&e, g.data() + 6 + i * sizeof(EntradaGrupo), sizeof e);
    out.push_back(e);
  }
  return out;
}

// What an image of the group holds, decoded independently of the system: RGBA, top row first,
// the alpha taken from the AND mask when the image has none.
struct Imagem {
  // 0 means no usable image was found.
  int lado = 0;
  std::vector<std::uint8_t> rgba;
};
// Takes the entry whose width byte matches, with 0 meaning 256. It decodes it as a 40-byte
// BITMAPINFOHEADER followed by BGRA rows and then the AND mask. biHeight is twice the side because
// it counts both the rows and the mask; any other layout returns an empty Imagem.
Imagem imagem_do_grupo(int grupo_id, int lado) {
  for (const auto& e : grupo(grupo_id)) {
    if ((e.largura == 0 ? 256 : e.largura) != lado) continue;
    auto d = recurso(MAKEINTRESOURCEW(e.id), RT_ICON);
    BITMAPINFOHEADER h;
    if (d.size() < sizeof h) return {};
    std::memcpy(&h, d.data(), sizeof h);
    if (h.biSize != 40 || h.biBitCount != 32 || h.biWidth != lado || h.biHeight != 2 * lado) return {};
    const BYTE* xor_ = d.data() + 40;
    // Mask rows hold 1 bit per pixel, padded to 32 bits: 32 px needs 4 bytes, and 48 px needs ((48
    // + 31) / 32) * 4 = 8 bytes.
    const std::size_t linha_mascara = ((lado + 31) / 32) * 4;
    const BYTE* and_ = xor_ + lado * lado * 4;
    if (d.size() < 40 + lado * lado * 4 + linha_mascara * lado) return {};
    Imagem im;
    im.lado = lado;
    im.rgba.resize(lado * lado * 4);
    bool algum_alfa = false;
    // When every alpha byte is zero the image carries no alpha, and the mask decides opacity
    // instead.
    for (int i = 3; i < lado * lado * 4; i += 4) algum_alfa |= xor_[i] != 0;
    for (int y = 0; y < lado; ++y) {
      const BYTE* linha = xor_ + (lado - 1 - y) * lado * 4;  // rows are stored bottom to top
      const BYTE* mascara = and_ + (lado - 1 - y) * linha_mascara;
      for (int x = 0; x < lado; ++x) {
        std::uint8_t* p = &im.rgba[(y * lado + x) * 4];
        // Stored order is B, G, R, A.
        p[0] = linha[x * 4 + 2];
        p[1] = linha[x * 4 + 1];
        p[2] = linha[x * 4 + 0];
        // A set bit means transparent, with the high bit as the leftmost pixel: x = 9 reads byte 1
        // with mask 0x40.
        bool transparente = (mascara[x / 8] & (0x80 >> (x % 8))) != 0;
        p[3] = algum_alfa ? linha[x * 4 + 3] : (transparente ? 0 : 255);
      }
    }
    return im;
  }
  return {};
}

// A width byte of 0 in a group entry stands for 256.
TEST(Resources, IconGroupHoldsSixSizesOf32Bits) {
  std::vector<int> lados;
  for (const auto& e : grupo(32512)) {
    lados.push_back(e.largura == 0 ? 256 : e.largura);
    EXPECT_EQ(e.bits, 32);
    EXPECT_EQ(e.largura, e.altura);
  }
  std::sort(lados.begin(), lados.end());
  EXPECT_EQ(lados, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

// The pixels the system produces at SM_CXICON must equal the resource decoded by hand, and at
// least one pixel must be fully opaque. The test is skipped when that size is not stored as plain
// 32-bit BMP.
TEST(DefaultWindowIcon, IsGroup32512AtTheSystemIconSize) {
  const int cx = GetSystemMetrics(SM_CXICON);
  ASSERT_GT(cx, 0);
  ASSERT_EQ(GetSystemMetrics(SM_CYICON), cx);
  auto icone = shell::platform::default_window_icon();
  ASSERT_TRUE(icone.has_value());
  EXPECT_EQ(icone->width, cx);
  EXPECT_EQ(icone->height, cx);
  ASSERT_EQ(icone->rgba.size(), std::size_t(cx) * cx * 4);

  auto esperado = imagem_do_grupo(32512, cx);
  if (esperado.lado == 0) GTEST_SKIP() << "the " << cx << " px image is not plain 32-bit BMP data";
  EXPECT_TRUE(icone->rgba == esperado.rgba) << "pixels differ from the resource's own image";
  bool opaco = false;
  for (std::size_t i = 3; i < icone->rgba.size(); i += 4) opaco |= icone->rgba[i] == 255;
  EXPECT_TRUE(opaco);
}

// Resource 201 is a fixture whose alpha bytes are all zero. The test first proves it has both
// opaque and transparent pixels, so equality shows that icon_rgba took the alpha from the mask.
TEST(DefaultWindowIcon, AllZeroAlphaTakesTheAlphaFromTheMask) {
  HICON h = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(201), IMAGE_ICON, 32, 32, 0));
  ASSERT_NE(h, nullptr);
  auto icone = shell::win::icon_rgba(h);
  DestroyIcon(h);
  ASSERT_TRUE(icone.ok()) << icone.error();
  auto esperado = imagem_do_grupo(201, 32);
  ASSERT_EQ(esperado.lado, 32);
  ASSERT_EQ(icone->width, 32);
  ASSERT_EQ(icone->height, 32);
  int opacos = 0;
  for (std::size_t i = 0; i < esperado.rgba.size(); i += 4) opacos += esperado.rgba[i + 3] == 255;
  ASSERT_GT(opacos, 0);
  ASSERT_LT(opacos, 32 * 32);  // the fixture has both kinds of pixel
  EXPECT_TRUE(icone->rgba == esperado.rgba);
}

TEST(DefaultWindowIcon, RefusesAMonochromeIcon) {
  // One plane at one bit per pixel makes the icon monochrome. A 32 px row is 4 bytes, so each mask
  // is 32 * 4 bytes.
  std::vector<BYTE> e(32 * 4, 0x00), x(32 * 4, 0xFF);
  HICON h = CreateIcon(nullptr, 32, 32, 1, 1, e.data(), x.data());
  ASSERT_NE(h, nullptr);
  auto icone = shell::win::icon_rgba(h);
  DestroyIcon(h);
  ASSERT_FALSE(icone.ok());
  EXPECT_EQ(icone.error(), "monochrome icons are not supported");
}

// The strings under StringFileInfo\<block>, walked from the raw version resource so that any
// extra field shows up.
std::map<std::wstring, std::map<std::wstring, std::wstring>> textos_da_versao(const std::vector<BYTE>& v) {
  // Each node holds wLength, wValueLength, wType and a null-terminated UTF-16 key, then padding to
  // 4 bytes, the value, padding, and its children.
  struct No {
    const BYTE* inicio;
    WORD tamanho, tamanho_valor, tipo;
    std::wstring chave;
    const BYTE* valor;
    const BYTE* filhos;
  };
  // Alignment is relative to the buffer start: offset 38 becomes 40.
  auto alinhar = [](const BYTE* base, const BYTE* p) { return base + ((p - base + 3) & ~3); };
  const BYTE* base = v.data();
  auto ler = [&](const BYTE* p) {
    No n{};
    n.inicio = p;
    std::memcpy(&n.tamanho, p, 2);
    std::memcpy(&n.tamanho_valor, p + 2, 2);
    std::memcpy(&n.tipo, p + 4, 2);
    const wchar_t* k = reinterpret_cast<const wchar_t*>(p + 6);
    n.chave = k;
    n.valor = alinhar(base, p + 6 + (n.chave.size() + 1) * 2);
    // Type 1 is a text value whose length counts 16-bit characters, so its byte size is doubled.
    n.filhos = alinhar(base, n.valor + n.tamanho_valor * (n.tipo == 1 ? 2 : 1));
    return n;
  };
  std::map<std::wstring, std::map<std::wstring, std::wstring>> out;
  No raiz = ler(base);
  // Only three levels are walked: the root's children, the tables under StringFileInfo and the
  // strings in each table. A zero length ends a level, so malformed data cannot loop forever.
  for (const BYTE* p = raiz.filhos; p < raiz.inicio + raiz.tamanho;) {
    No f = ler(p);
    if (f.tamanho == 0) break;
    if (f.chave == L"StringFileInfo") {
      for (const BYTE* q = f.filhos; q < f.inicio + f.tamanho;) {
        No tabela = ler(q);
        if (tabela.tamanho == 0) break;
        auto& textos = out[tabela.chave];
        for (const BYTE* r = tabela.filhos; r < tabela.inicio + tabela.tamanho;) {
          No s = ler(r);
          if (s.tamanho == 0) break;
          // The value is read as a null-terminated wide string.
          textos[s.chave] = reinterpret_cast<const wchar_t*>(s.valor);
          r = alinhar(base, s.inicio + s.tamanho);
        }
        q = alinhar(base, tabela.inicio + tabela.tamanho);
      }
    }
    p = alinhar(base, f.inicio + f.tamanho);
  }
  return out;
}

TEST(Resources, VersionBlockHasExactlyTheLaunchersFields) {
  const std::wstring exe = esta_exe();
  DWORD tamanho = GetFileVersionInfoSizeW(exe.c_str(), nullptr);
  ASSERT_GT(tamanho, 0u);
  std::vector<BYTE> v(tamanho);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, tamanho, v.data()));

  VS_FIXEDFILEINFO* fixo = nullptr;
  UINT n = 0;
  ASSERT_TRUE(VerQueryValueW(v.data(), L"\\", reinterpret_cast<void**>(&fixo), &n));
  // This signature marks a valid VS_FIXEDFILEINFO.
  EXPECT_EQ(fixo->dwSignature, 0xFEEF04BDu);
  // major.minor, then patch.0
  constexpr DWORD kMs = (TORVANEL_VERSAO_MAIOR << 16) | TORVANEL_VERSAO_MENOR;
  // For example, version 1.4.2 gives MS 0x00010004 and LS 0x00020000.
  constexpr DWORD kLs = (TORVANEL_VERSAO_CORRECAO << 16) | 0u;
  EXPECT_EQ(fixo->dwFileVersionMS, kMs);
  EXPECT_EQ(fixo->dwFileVersionLS, kLs);
  EXPECT_EQ(fixo->dwProductVersionMS, kMs);
  EXPECT_EQ(fixo->dwProductVersionLS, kLs);

  WORD* traducao = nullptr;
  ASSERT_TRUE(VerQueryValueW(v.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&traducao), &n));
  // There is exactly one language and code page pair: two WORDs, 4 bytes.
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(traducao[0], 0x0000);  // language neutral
  EXPECT_EQ(traducao[1], 1200);    // Unicode

  // The system's own lookup finds the fields where a reader looks for them...
  wchar_t* texto = nullptr;
  // 000004b0 is language 0000 and code page 0x04b0, which is the 1200 checked above.
  ASSERT_TRUE(
      VerQueryValueW(v.data(), L"\\StringFileInfo\\000004b0\\FileVersion", reinterpret_cast<void**>(&texto), &n));
  EXPECT_STREQ(texto, kVersao);
  // ...and the block holds those five and nothing else.
  const std::map<std::wstring, std::map<std::wstring, std::wstring>> esperado = {{L"000004b0",
                                                                                  {{L"CompanyName", L"halvenmoor"},
                                                                                   {L"FileDescription", L"TORVANEL"},
                                                                                   {L"FileVersion", kVersao},
                                                                                   {L"ProductName", L"TORVANEL"},
                                                                                   {L"ProductVersion", kVersao}}}};
  // Comparing whole maps fails on any extra, missing or differing field, and on any extra table.
  EXPECT_EQ(textos_da_versao(v), esperado);
}

TEST(Resources, ManifestAsksForCommonControls6) {
  auto m = recurso(MAKEINTRESOURCEW(1), RT_MANIFEST);
  const std::string texto(m.begin(), m.end());
  ASSERT_FALSE(texto.empty());
  std::size_t dependencias = 0;
  // The search resumes one character after each match, so every occurrence is counted once.
  for (auto p = texto.find("<dependency>"); p != std::string::npos; p = texto.find("<dependency>", p + 1)) {
    ++dependencias;
  }
  EXPECT_EQ(dependencias, 1u);
  EXPECT_NE(texto.find("name=\"Microsoft.Windows.Common-Controls\""), std::string::npos);
  EXPECT_NE(texto.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(texto.find("processorArchitecture=\"*\""), std::string::npos);

  // The loader honours it: comctl32 comes from the side-by-side store. (Its version resource says
  // 5.81 even for that copy under wine, so the module's path is what tells.)
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  wchar_t buf[MAX_PATH];
  std::wstring caminho(buf, GetModuleFileNameW(comctl, buf, MAX_PATH));
  // Lowercasing makes the path checks case-insensitive.
  std::transform(caminho.begin(), caminho.end(), caminho.begin(), ::towlower);
  EXPECT_NE(caminho.find(L"\\winsxs\\"), std::wstring::npos) << std::string(caminho.begin(), caminho.end());
  EXPECT_NE(caminho.find(L"microsoft.windows.common-controls"), std::wstring::npos);
  EXPECT_NE(caminho.find(L"_6.0."), std::wstring::npos);
}

}  // namespace
