#pragma once
// Values read from a text, as the edit components hand their text on: comma-separated parts
// for areas, points, arrays, fonts and string formats, ";" between the points of a point list,
// and the one-line description of a MIDI message that replaces such a text.

#include "platform/draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMidiMessage;
namespace platform
{
class Font;
class StringFormat;
} // namespace platform

// The trimmed parts between separators; with lineBreaks each CR LF separates too.
std::vector<std::string> TextParts(const std::string& text, const char* separator, bool lineBreaks);
// The part at the index; empty past the end.
const std::string& TextPartAt(const std::vector<std::string>& parts, size_t index);
// A part's leading float (0 without one).
float TextPartFloat(const std::string& part);

// Parts 0 to 3 as x, y, width, height; parts 0 and 1 as a point.
platform::RectF AreaFromParts(const std::vector<std::string>& parts);
platform::PointF PointFromParts(const std::vector<std::string>& parts);
// The pieces between ";" (and, with lineBreaks, line breaks), each split at its first ","
// into x and y.
std::vector<platform::PointF> PointsFromText(const std::string& text, bool lineBreaks);
// A font style part: its integer value, or when that is 0 the sum of BOLD 1, ITALIC 2,
// UNDERLINE 4, STRIKE 8 found in it (upper-cased).
int32_t FontStyleFromPart(const std::string& part);
// A font of the face, size times zoom pixels and style.
std::unique_ptr<platform::Font> FontFromParts(const std::string& face, float size,
                                              const std::string& stylePart, float zoom);
// Flags (part 0: a number, or RIGHTTO 1 + VERT 2 + NOWRAP 4096), alignment (part 1: a number,
// or CENT 1, RIGHT or FAR 2) and line alignment (part 2: a number, or CENT 1, BOTT, DOWN or
// FAR 2).
std::unique_ptr<platform::StringFormat>
StringFormatFromParts(const std::vector<std::string>& parts);
// "NOTEON note=60 vel=100 ch=10" and its kin; empty for the messages that have no description
// (polyphonic aftertouch, system messages).
std::string MidiMessageText(const CMidiMessage& message);
