// The default window icon: the picture the shell gives every window that has no icon of its own.
// One implementation per platform: on Windows it comes from the executable's icon group 32512 at
// the system's large-icon size (win/icon_win.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// An RGBA picture: 8 bits each of red, green, blue and alpha per pixel, rows top to bottom, no
// padding (rgba.size() == width * height * 4).
// Where a platform keeps its icons as image files (Linux: the embedded application icons), `png`
// may hold a PNG file instead, which the backend decodes; it wins over `rgba` when set.
struct Icon {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::string png;
};

namespace platform {

// The default window icon, or nothing when it cannot be had (the window then keeps the system's
// own icon). Reports nothing.
std::optional<Icon> default_window_icon();

}  // namespace platform
}  // namespace shell
