#pragma once
// The SVG parser's readers of numbers, units, colours and transform lists. They read text the
// same way whatever the process locale.

#include "primitives/gui/svg/SvgImage.h"

#include <string>
#include <string_view>

namespace svg
{

// Angles in degrees turn into radians with this value.
constexpr float kSvgPi = 3.1415927f;

// Whitespace of SVG markup: " \t\n\v\f\r".
bool IsSpace(char c);
bool IsDigit(char c);
// A sign, "." or a digit.
bool StartsNumber(char c);

// Copies the number at pos (sign, digits, "." and digits, "e" or "E" with sign and digits), at
// most 63 characters, and moves pos past what it copied; at least one character.
std::string ScanNumber(std::string_view text, size_t& pos);
// Reads an optional sign, integer digits, "." with at least one digit, and an exponent; the
// sign applies last. A text without digits is 0.
double ConvertNumber(std::string_view number);

// A float at the start of text after optional whitespace, in decimal notation; used holds the
// characters read. False (value 0, used 0) without a finite number.
bool ReadFloat(std::string_view text, float& value, size_t* used = nullptr);
// A decimal integer after optional whitespace and sign; false without digits. Saturates.
bool ReadInt(std::string_view text, int& value, size_t* used = nullptr);

enum SvgUnit : uint8_t
{
    kUnitUser = 0,
    kUnitPx = 1,
    kUnitPt = 2,
    kUnitPc = 3,
    kUnitMm = 4,
    kUnitCm = 5,
    kUnitIn = 6,
    kUnitPercent = 7,
    kUnitEm = 8,
    kUnitEx = 9,
};

// The unit named by the first two characters of text ("%" by its first).
SvgUnit UnitCode(std::string_view text);

struct SvgCoordinate
{
    float value = 0;
    SvgUnit unit = kUnitUser;
};

// A float and up to 31 characters of unit text after optional whitespace; 0 without a number.
SvgCoordinate ReadCoordinate(std::string_view text);
// The coordinate in pixels: percentages count from origin along length.
float ToPixels(SvgCoordinate coordinate, float origin, float length, float dpi, float fontSize);

// An opacity read as a float and clamped to 0..1; 0 without a number.
float ReadOpacity(std::string_view text);

// "#rrggbb", "#rgb", "rgb(r, g, b)" (integers or percentages) or one of the colour names
// (compared exactly); alpha 0. Six or three hexadecimal digits only; other counts are black,
// and unknown names grey.
SvgColour ParseColour(std::string_view text);

SvgMatrix IdentityMatrix();
// The matrix that applies first, then second.
SvgMatrix Multiply(const SvgMatrix& first, const SvgMatrix& second);
// The inverse, computed in doubles; false (matrix untouched) when the determinant lies within
// +-1e-6.
bool Invert(const SvgMatrix& matrix, SvgMatrix& inverse);
void MapPoint(const SvgMatrix& matrix, float& x, float& y);
// The transform list: each item applies before the items read so far. Items with a number of
// values they do not take are skipped.
SvgMatrix ParseTransform(std::string_view text);

// Text with leading and trailing whitespace removed.
std::string_view TrimSpace(std::string_view text);

} // namespace svg
