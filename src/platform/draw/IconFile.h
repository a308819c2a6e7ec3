#pragma once
// The first picture of an icon file (".ico"), decoded by gdk-pixbuf, for the previews of the
// export dialog.

#include "platform/draw/Bitmap.h"

#include <memory>
#include <string>

namespace platform
{

// A straight ARGB bitmap of the file's first icon; null when the file yields none (missing,
// not an icon, damaged, or the decoder cannot be loaded).
std::unique_ptr<Bitmap> LoadFirstIcon(const std::string& path);

} // namespace platform
