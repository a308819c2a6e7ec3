#pragma once
// Texts that users type into property edits and scripts pass, read as colours, pen and brush
// styles and paint tools. No parser reports an error: an unreadable text gives the 0 value of
// its enumeration, opaque black for a colour and an opaque black brush for a style text.

#include "platform/draw/DrawEnums.h"

#include <cstdint>
#include <memory>
#include <string>

class CPaintTool;

// A colour name (141 names, in any case, with blanks and brackets around it), a name with a
// "t" prefix for half transparency, "#"/"0x" with 8, 6 or 3 hexadecimal digits, or 1 to 4
// decimal components separated by "," or ":" (grey, alpha and grey, RGB, ARGB).
uint32_t ParseColorText(const std::string& text);
// "colour" gives a solid brush; "colour,width[,dash style]" a pen; a numeric colour needs
// brackets to take styles: "(255,0,0),2,dot". The tool is the caller's.
std::unique_ptr<CPaintTool> PaintToolFromStyleText(const std::string& text);

// Each takes a name or the decimal number of a value, in any case but without blanks.
platform::DashCap ParseDashCap(const std::string& text);
platform::DashStyle ParseDashStyle(const std::string& text);
platform::LineCap ParseLineCap(const std::string& text);
platform::LineJoin ParseLineJoin(const std::string& text);
platform::PenAlignment ParsePenAlignment(const std::string& text);
platform::WrapMode ParseWrapMode(const std::string& text);
platform::HatchStyle ParseHatchStyle(const std::string& text);
