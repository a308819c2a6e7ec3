#pragma once
// Conversion between the code pages that stored texts and scripts name by their Windows
// code page numbers (1252, 65001 for UTF-8, 1200 for UTF-16 and so on).

#include <string>

namespace platform
{

constexpr int kCodePageAnsi = 0; // the system's ANSI code page, Windows-1252
constexpr int kCodePageWindows1252 = 1252;
constexpr int kCodePageUtf8 = 65001;

// Converts text from one code page to the other through Unicode. Bytes the source cannot
// decode become U+FFFD and characters the target cannot hold become '?', as the Windows
// conversions without flags do. Throws std::system_error for a code page this system
// cannot convert.
std::string ConvertCodePage(const std::string& text, int sourceCodePage, int targetCodePage);

} // namespace platform
