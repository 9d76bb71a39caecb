/*
 * Turns an HICON into top-down RGBA pixels. icon_rgba gets the colour and mask bitmaps from
 * GetIconInfo and reads them through read_pixels. It takes alpha from the mask when the colour
 * bitmap has none. default_window_icon loads the executable's icon resource at the system icon
 * size and converts it.
 */
#include "shell/win/icon_win.hpp"

#include <algorithm>
#include <cstdlib>

#include "shell/win/text_win.hpp"

namespace shell {
namespace win {
namespace {

// Deletes its bitmap on scope exit. Copying is disabled so that no handle is deleted twice.
struct OwnedBitmap {
  HBITMAP h = nullptr;
  OwnedBitmap(const OwnedBitmap&) = delete;
  OwnedBitmap& operator=(const OwnedBitmap&) = delete;
  explicit OwnedBitmap(HBITMAP b) : h(b) {}
  ~OwnedBitmap() {
    if (h != nullptr) DeleteObject(h);
  }
};

Error last_error() { return error(system_error_text(GetLastError())); }

// The bitmap as 32-bit pixels (blue, green, red, alpha), rows from top to bottom.
Result<std::vector<std::uint8_t>> read_pixels(HBITMAP bitmap, LONG& width, LONG& height) {
  BITMAP bm{};
  if (GetObjectW(bitmap, sizeof bm, &bm) == 0) return last_error();
  width = bm.bmWidth;
  // A top-down bitmap reports a negative height.
  height = std::abs(bm.bmHeight);
  if (width <= 0 || height <= 0) return error("empty bitmap");

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // For example, 32×32 pixels need 4096 bytes.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);

  // GetDIBits needs a device context. The DC is deleted straight after the call, whatever the
  // result.
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return last_error();
  int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  // GetDIBits returns the number of rows copied, and fewer than height counts as failure.
  if (rows != height) return error("GetDIBits failed");
  return pixels;
}

}  // namespace

Result<Icon> icon_rgba(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return last_error();
  // Both handles are wrapped before any check, so every return releases them.
  OwnedBitmap colour(info.hbmColor);
  OwnedBitmap mask(info.hbmMask);
  if (colour.h == nullptr) return error("monochrome icons are not supported");

  LONG width = 0, height = 0;
  auto pixels = read_pixels(colour.h, width, height);
  if (!pixels) return error(pixels.take_error());
  std::vector<std::uint8_t>& px = *pixels;

  bool no_alpha = true;
  for (std::size_t i = 3; i < px.size(); i += 4) {
    if (px[i] != 0) {
      no_alpha = false;
      break;
    }
  }
  if (no_alpha) {
    LONG mw = 0, mh = 0;
    auto bits = read_pixels(mask.h, mw, mh);
    if (!bits) return error(bits.take_error());
    // The mask is also read as 32-bit pixels, and its blue byte is 0 where the mask is black.
    // Taking the min guards against a mask of a different size. For example, two 4096-byte buffers
    // give 1024 pixels.
    std::size_t n = std::min(px.size(), bits->size()) / 4;
    for (std::size_t i = 0; i < n; ++i) px[i * 4 + 3] = (*bits)[i * 4] == 0 ? 255 : 0;
  }
  // Swaps bytes 0 and 2 of each pixel, turning BGRA into RGBA.
  for (std::size_t i = 0; i < px.size(); i += 4) std::swap(px[i], px[i + 2]);

  Icon image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.rgba = std::move(px);
  return image;
}

}  // namespace win

namespace platform {

std::optional<Icon> default_window_icon() {
  int cx = GetSystemMetrics(SM_CXICON);
  int cy = GetSystemMetrics(SM_CYICON);
  // GetSystemMetrics returns 0 on failure.
  if (cx <= 0) cx = 32;
  if (cy <= 0) cy = 32;
  HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR);
  if (icon == nullptr) return std::nullopt;
  auto image = win::icon_rgba(static_cast<HICON>(icon));
  // The icon is destroyed whether or not the conversion succeeded, because icon_rgba leaves the
  // icon to the caller.
  DestroyIcon(static_cast<HICON>(icon));
  if (!image) return std::nullopt;
  return std::move(*image);
}

}  // namespace platform
}  // namespace shell
