// Reading a Windows icon as an RGBA picture.
#pragma once

#include <windows.h>

#include "shell/core/icon.hpp"
#include "shell/core/result.hpp"

namespace shell::win {

// The pixels of `icon` at its own size. Its colour bitmap is read as 32-bit pixels, top row first;
// when every alpha byte is 0, the alpha comes from the mask instead (opaque where the mask is
// black). Blue and red are then swapped. An icon without a colour bitmap is refused. The icon stays
// the caller's; the bitmaps taken from it are released here.
Result<Icon> icon_rgba(HICON icon);

}  // namespace shell::win
