// ByteBuffer: its bytes across growth, and where its memory comes from.
#include "shell/core/byte_buffer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "shell/core/platform.hpp"

namespace {

std::string padrao(std::size_t n, unsigned semente) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + semente) >> 3);
  return s;
}

// The VmFlags of the mapping that holds `p`, from /proc/self/smaps ("rd wr mr mw me ac hg ..."),
// and the mapping's start and size.
struct Mapeamento {
  std::uintptr_t inicio = 0;
  std::size_t tamanho = 0;
  std::string flags;
};

Mapeamento mapeamento_de(const void* p) {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  std::ifstream smaps("/proc/self/smaps");
  std::string linha;
  Mapeamento m;
  bool dentro = false;
  while (std::getline(smaps, linha)) {
    unsigned long long ini = 0, fim = 0;
    if (std::sscanf(linha.c_str(), "%llx-%llx ", &ini, &fim) == 2 && linha.find(' ') > linha.find('-')) {
      dentro = a >= ini && a < fim;
      if (dentro) m = {static_cast<std::uintptr_t>(ini), static_cast<std::size_t>(fim - ini), {}};
    } else if (dentro && linha.rfind("VmFlags:", 0) == 0) {
      m.flags = " " + linha.substr(8) + " ";
      return m;
    }
  }
  return m;
}

bool quer_paginas_grandes(const Mapeamento& m) { return m.flags.find(" hg ") != std::string::npos; }

}  // namespace

TEST(ByteBuffer, KeepsItsBytesWhileItGrowsAndShrinks) {
  // Pieces appended past the huge page size (2 MiB here), then cut, then grown again.
  const std::string tudo = padrao(5 * (1u << 20) + 333, 7);
  shell::ByteBuffer b;
  EXPECT_TRUE(b.empty());
  for (std::size_t i = 0; i < tudo.size(); i += 65'000) b.append(std::string_view(tudo).substr(i, 65'000));
  EXPECT_EQ(b.view(), tudo);
  b.resize(1000);
  EXPECT_EQ(b.view(), tudo.substr(0, 1000));
  b.append("fim");
  EXPECT_EQ(b.view(), tudo.substr(0, 1000) + "fim");

  shell::ByteBuffer c = shell::ByteBuffer::copy_of(tudo);
  EXPECT_EQ(c.view(), tudo);
  shell::ByteBuffer d = std::move(c);
  EXPECT_EQ(d.view(), tudo);
  EXPECT_TRUE(c.empty());  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty
  b = std::move(d);
  EXPECT_EQ(b.view(), tudo);
  EXPECT_EQ(shell::ByteBuffer::copy_of("").view(), "");
  EXPECT_EQ(shell::ByteBuffer(0).data(), nullptr);
}

// From one huge page on, a buffer has an aligned mapping of its own that asks for huge pages;
// below it, or where the system offers none, it is on the heap, in no such mapping.
TEST(ByteBuffer, LargeOnesAskForHugePagesWhereTheSystemOffersThem) {
  const std::size_t grande = shell::platform::huge_page_size();
  const std::size_t tamanho = 3 * (grande != 0 ? grande : 2u << 20) + 1;
  shell::ByteBuffer b(tamanho);
  const Mapeamento m = mapeamento_de(b.data());
  ASSERT_FALSE(m.flags.empty()) << "no mapping holds the buffer";
  if (grande == 0) {
    EXPECT_FALSE(quer_paginas_grandes(m)) << m.flags;
    return;
  }
  EXPECT_TRUE(quer_paginas_grandes(m)) << m.flags;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.data()) % grande, 0u);
  EXPECT_EQ(m.inicio % grande, 0u);
  EXPECT_EQ(m.tamanho % grande, 0u);
  EXPECT_GE(m.tamanho, tamanho);

  shell::ByteBuffer pequeno(grande - 1);
  EXPECT_FALSE(quer_paginas_grandes(mapeamento_de(pequeno.data()))) << mapeamento_de(pequeno.data()).flags;
}
