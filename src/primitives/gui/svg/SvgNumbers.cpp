/*
 * Turns the text of SVG attributes into numbers, lengths, colours and matrices, keeping no state
 * between calls. Numbers in transform lists are first cut out by ScanNumber and then evaluated by
 * ConvertNumber, while ReadFloat and ReadInt parse in place and report how many characters they
 * used. ReadCoordinate keeps a length with its unit, and ToPixels resolves it once the reference
 * length, dpi and font size are known. ParseTransform builds one matrix per item and joins them
 * with Multiply, whose argument order decides which step a point meets first.
 */
#include "primitives/gui/svg/SvgNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace svg
{

namespace
{

constexpr size_t kMaxNumberLength = 63;
constexpr size_t kMaxUnitLength = 31;
// Caps the exponent while its digits are read, so the int cannot overflow. Ten to this power is
// already beyond a double, so larger exponents would change nothing.
constexpr int kMaxExponent = 1000;

struct NamedColour
{
    const char* name;
    uint8_t red, green, blue;
};

constexpr NamedColour kNamedColours[] = {
    {"red", 255, 0, 0},      {"green", 0, 128, 0},     {"blue", 0, 0, 255}, {"yellow", 255, 255, 0},
    {"cyan", 0, 255, 255},   {"magenta", 255, 0, 255}, {"black", 0, 0, 0},  {"grey", 128, 128, 128},
    {"gray", 128, 128, 128}, {"white", 255, 255, 255},
};

// Alpha stays 0 so that the code building paints and stops can merge the opacity in. For example,
// 255, 128, 0 gives 0x0080FF, with red in the low byte.
constexpr SvgColour MakeColour(uint32_t red, uint32_t green, uint32_t blue)
{
    return red | (green << 8) | (blue << 16);
}

size_t SkipSpace(std::string_view text, size_t pos)
{
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    return pos;
}

// Hexadecimal digits at the start of text as a number (0 without any).
uint32_t ReadHex(std::string_view text)
{
    uint32_t value = 0;
    // With no digits, or more than 32 bits can hold, from_chars leaves value untouched, so the 0
    // set above is returned. Reading ends at the first character that is no hexadecimal digit.
    std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return value;
}

// The number of characters up to the first whitespace picks the form, so text after a blank does
// not matter.
SvgColour ParseHashColour(std::string_view digits)
{
    size_t count = 0;
    while (count < digits.size() && !IsSpace(digits[count]))
        ++count;
    const uint32_t value = ReadHex(digits.substr(0, count));
    if (count == 6)
        return MakeColour((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    if (count == 3)
    {
        // Multiplying by 17 repeats a hexadecimal digit: 0xA * 17 = 170 = 0xAA. So "#f80" gives
        // red 255, green 136 and blue 0.
        const uint32_t red = (value >> 8) & 0xF, green = (value >> 4) & 0xF, blue = value & 0xF;
        return MakeColour(red * 17, green * 17, blue * 17);
    }
    return 0;
}

// The characters of "%, \t" at pos; pos moves past them. False when there are none.
bool ReadRgbSeparator(std::string_view text, size_t& pos, bool& percent)
{
    const size_t start = pos;
    percent = false;
    // The test against 0 is needed because strchr also finds the terminating zero of its string
    // and would take a zero character for a separator.
    while (pos < text.size() && std::strchr("%, \t", text[pos]) != nullptr && text[pos] != 0)
        percent |= text[pos++] == '%';
    return pos > start;
}

// The separator after the first number decides for all three channels whether they are
// percentages: "rgb(50%, 0%, 0%)" gives red 50 * 255 / 100 = 127.
SvgColour ParseRgbColour(std::string_view arguments)
{
    int values[3] = {-1, -1, -1};
    bool percent = false;
    size_t pos = 0;
    for (int i = 0; i < 3; ++i)
    {
        size_t used = 0;
        if (!ReadInt(arguments.substr(pos), values[i], &used))
            break;
        pos += used;
        bool separatorPercent = false;
        // Two separators are required, between the numbers; whatever follows the third is not
        // looked at.
        if (i < 2 && !ReadRgbSeparator(arguments, pos, separatorPercent))
            break;
        if (i == 0)
            percent = separatorPercent;
    }
    uint32_t channels[3];
    for (int i = 0; i < 3; ++i)
    {
        channels[i] = static_cast<uint32_t>(values[i]);
        if (percent)
            channels[i] = channels[i] * 255u / 100u;
    }
    return MakeColour(channels[0], channels[1], channels[2]);
}

// The numbers of a transform item between the next "(" and the following ")"; end is where
// the scan goes on (the ")"), or npos when there is no such pair.
std::vector<float> ReadTransformArguments(std::string_view text, size_t from, size_t& end)
{
    std::vector<float> numbers;
    const size_t open = text.find('(', from);
    // A missing "(" passes its npos on, so the caller has one value to test for either bracket.
    const size_t close = open == std::string_view::npos ? open : text.find(')', open);
    end = close;
    if (close == std::string_view::npos)
        return numbers;
    size_t pos = open + 1;
    while (pos < close)
    {
        // Commas, blanks and other characters that cannot start a number are stepped over one at a
        // time.
        if (!StartsNumber(text[pos]))
        {
            ++pos;
            continue;
        }
        // The text is cut at the ")" so that no number reaches past it. ScanNumber takes at least
        // one character, which guarantees that the loop ends.
        const std::string number = ScanNumber(text.substr(0, close), pos);
        numbers.push_back(static_cast<float>(ConvertNumber(number)));
    }
    return numbers;
}

struct TransformItem
{
    const char* name;
    int minCount;
    int maxCount;
};

// The row of an item is its case in MakeItemMatrix, so the order here must match that switch, and
// a new row needs a case of its own or it is treated as skewY.
constexpr TransformItem kTransformItems[] = {
    {"matrix", 6, 6}, {"translate", 1, 2}, {"scale", 1, 2},
    {"rotate", 1, 3}, {"skewX", 1, 1},     {"skewY", 1, 1},
};

SvgMatrix Translation(float x, float y)
{
    return {1, 0, 0, 1, x, y};
}

// The matrix of item index with its numbers; false when the count does not fit.
bool MakeItemMatrix(size_t index, const std::vector<float>& n, SvgMatrix& m)
{
    const int count = static_cast<int>(n.size());
    if (count < kTransformItems[index].minCount || count > kTransformItems[index].maxCount)
        return false;
    switch (index)
    {
    case 0:
        m = {n[0], n[1], n[2], n[3], n[4], n[5]};
        return true;
    case 1:
        // A single value moves along x alone: translate(5) is (5, 0).
        m = Translation(n[0], count > 1 ? n[1] : 0);
        return true;
    case 2:
        // A single value scales both axes alike.
        m = {n[0], 0, 0, count > 1 ? n[1] : n[0], 0, 0};
        return true;
    case 3:
    {
        // A centre needs both of its values.
        if (count == 2)
            return false;
        const float angle = n[0] / 180.0f * kSvgPi;
        const float c = std::cos(angle), s = std::sin(angle);
        m = {c, s, -s, c, 0, 0};
        // Moves the centre to the origin, turns, and moves back. With rotate(90, 10, 0) the point
        // (20, 0) becomes (10, 0), then (0, 10), then (10, 10), while the centre stays where it
        // is.
        if (count == 3)
            m = Multiply(Multiply(Translation(-n[1], -n[2]), m), Translation(n[1], n[2]));
        return true;
    }
    case 4:
        // x grows with y by the tangent of the angle: skewX(45) sends (0, 1) to (1, 1).
        m = {1, 0, std::tan(n[0] / 180.0f * kSvgPi), 1, 0, 0};
        return true;
    default:
        m = {1, std::tan(n[0] / 180.0f * kSvgPi), 0, 1, 0, 0};
        return true;
    }
}

} // namespace

// Unlike std::isspace, this does not depend on the locale and accepts negative char values.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool StartsNumber(char c)
{
    return c == '+' || c == '-' || c == '.' || IsDigit(c);
}

std::string ScanNumber(std::string_view text, size_t& pos)
{
    std::string number;
    auto take = [&]
    {
        // A full buffer stops the scan without moving pos, so the rest is left for the next call:
        // a run of 70 digits comes out as 63 and then 7.
        if (number.size() >= kMaxNumberLength)
            return false;
        number += text[pos++];
        return true;
    };
    auto takeDigits = [&]
    {
        // The body is empty because take, the last part of the condition, copies the digit and
        // advances pos.
        while (pos < text.size() && IsDigit(text[pos]) && take())
        {
        }
    };
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        take();
    takeDigits();
    if (pos < text.size() && text[pos] == '.' && take())
        takeDigits();
    // The "e" is taken even when no exponent follows. ConvertNumber then finds no exponent digits
    // and multiplies by 1, so "2e" still counts as 2.
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E') && take())
    {
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            take();
        takeDigits();
    }
    // Whatever starts an item is part of it, so the scan always moves on.
    if (number.empty() && pos < text.size())
        number += text[pos++];
    return number;
}

// For "-1.5e2" the digits give 1, the fraction adds 5 / 10, the exponent multiplies 1.5 by 100,
// and the sign makes it -150.
double ConvertNumber(std::string_view number)
{
    size_t pos = 0;
    double sign = 1;
    if (pos < number.size() && (number[pos] == '+' || number[pos] == '-'))
        sign = number[pos++] == '-' ? -1 : 1;
    // Digits accumulate in doubles, so that long runs of them cannot overflow.
    double value = 0;
    bool hasDigits = false;
    while (pos < number.size() && IsDigit(number[pos]))
    {
        value = value * 10 + (number[pos++] - '0');
        hasDigits = true;
    }
    if (pos < number.size() && number[pos] == '.')
    {
        ++pos;
        // The fraction is gathered as a whole number and divided once: "25" after the point is 25
        // / 10^2 = 0.25.
        double fraction = 0;
        int digits = 0;
        while (pos < number.size() && IsDigit(number[pos]))
        {
            fraction = fraction * 10 + (number[pos++] - '0');
            ++digits;
        }
        if (digits > 0)
        {
            value += fraction / std::pow(10.0, digits);
            hasDigits = true;
        }
    }
    // Without digits before the exponent the result is 0, so "-", "." and "e5" all end here.
    if (!hasDigits)
        return 0;
    if (pos < number.size() && (number[pos] == 'e' || number[pos] == 'E'))
    {
        ++pos;
        int exponentSign = 1;
        if (pos < number.size() && (number[pos] == '+' || number[pos] == '-'))
            exponentSign = number[pos++] == '-' ? -1 : 1;
        int exponent = 0;
        while (pos < number.size() && IsDigit(number[pos]))
            exponent = std::min(exponent * 10 + (number[pos++] - '0'), kMaxExponent);
        // Zero with a huge exponent is 0 times infinity, which is NaN. The check below is written
        // as a negated "<=" so that it turns NaN into 0 as well as values that are too large.
        value *= std::pow(10.0, exponentSign * exponent);
    }
    // Numbers beyond what the picture's floats hold are malformed: 0.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
        return 0;
    return value * sign;
}

bool ReadFloat(std::string_view text, float& value, size_t* used)
{
    value = 0;
    if (used != nullptr)
        *used = 0;
    size_t pos = SkipSpace(text, 0);
    // The sign is read by hand because from_chars accepts no leading "+".
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    // Decimal notation only: no infinities, no hexadecimal.
    if (pos >= text.size() || !(IsDigit(text[pos]) || text[pos] == '.'))
        return false;
    float read = 0;
    // An exponent counts only when digits follow it, so "2em" reads 2 and stops before the "e",
    // leaving the unit whole for ReadCoordinate.
    const auto [end, error] = std::from_chars(text.data() + pos, text.data() + text.size(), read,
                                              std::chars_format::general);
    // A number outside the range of float counts as 0 and still succeeds. end already lies past
    // it, so a unit behind it is found: "1e99px" is 0 in px.
    if (error == std::errc::result_out_of_range)
        read = 0;
    else if (error != std::errc() || !std::isfinite(read))
        return false;
    value = negative ? -read : read;
    // Counted from the start of text, so leading whitespace and the sign are included.
    if (used != nullptr)
        *used = static_cast<size_t>(end - text.data());
    return true;
}

// On failure value and used keep what the caller put in them, unlike ReadFloat, which resets both.
bool ReadInt(std::string_view text, int& value, size_t* used)
{
    size_t pos = SkipSpace(text, 0);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    if (pos >= text.size() || !IsDigit(text[pos]))
        return false;
    int64_t read = 0;
    while (pos < text.size() && IsDigit(text[pos]))
    {
        // The cap is one above the largest int, so that -2147483648 can still be reached; the
        // clamp below brings the positive side back. Capping at each digit keeps the product well
        // within 64 bits.
        read = std::min<int64_t>(read * 10 + (text[pos++] - '0'),
                                 int64_t{std::numeric_limits<int>::max()} + 1);
    }
    read = negative ? -read : read;
    value = static_cast<int>(std::clamp<int64_t>(read, std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max()));
    if (used != nullptr)
        *used = pos;
    return true;
}

// Characters after the second are ignored, so "mmx" counts as mm. Unknown or single-letter units
// are user units, which ToPixels takes as pixels.
SvgUnit UnitCode(std::string_view text)
{
    if (!text.empty() && text[0] == '%')
        return kUnitPercent;
    if (text.size() < 2)
        return kUnitUser;
    const std::string_view two = text.substr(0, 2);
    constexpr std::pair<const char*, SvgUnit> kUnits[] = {
        {"px", kUnitPx}, {"pt", kUnitPt}, {"pc", kUnitPc}, {"mm", kUnitMm},
        {"cm", kUnitCm}, {"in", kUnitIn}, {"em", kUnitEm}, {"ex", kUnitEx},
    };
    for (const auto& [name, unit] : kUnits)
        if (two == name)
            return unit;
    return kUnitUser;
}

SvgCoordinate ReadCoordinate(std::string_view text)
{
    SvgCoordinate coordinate;
    size_t used = 0;
    if (!ReadFloat(text, coordinate.value, &used))
        return coordinate;
    // used is where the unit may begin: in "12.5 mm" it is 4, the blank moves pos to 5, and the
    // unit is the text from 5 to 7.
    size_t pos = SkipSpace(text, used);
    size_t end = pos;
    while (end < text.size() && !IsSpace(text[end]) && end - pos < kMaxUnitLength)
        ++end;
    coordinate.unit = UnitCode(text.substr(pos, end - pos));
    return coordinate;
}

// Physical units are first turned into inches: 72pt at 96 dpi is 1 inch, or 96 pixels. origin
// matters for percentages alone: 50% of a length of 200 from origin 10 is 110.
float ToPixels(SvgCoordinate coordinate, float origin, float length, float dpi, float fontSize)
{
    const float v = coordinate.value;
    switch (coordinate.unit)
    {
    case kUnitPt:
        return v / 72.0f * dpi;
    case kUnitPc:
        return v / 6.0f * dpi;
    case kUnitMm:
        return v / 25.4f * dpi;
    case kUnitCm:
        return v / 2.54f * dpi;
    case kUnitIn:
        return v * dpi;
    case kUnitPercent:
        return origin + v / 100.0f * length;
    case kUnitEm:
        return v * fontSize;
    case kUnitEx:
        return v * fontSize * 0.52f;
    default:
        return v;
    }
}

float ReadOpacity(std::string_view text)
{
    float value = 0;
    // The result of ReadFloat can be ignored because it sets value to 0 when it fails.
    ReadFloat(text, value);
    return std::clamp(value, 0.0f, 1.0f);
}

SvgColour ParseColour(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    text.remove_prefix(pos);
    if (!text.empty() && text[0] == '#')
        return ParseHashColour(text.substr(1));
    if (text.starts_with("rgb("))
        return ParseRgbColour(text.substr(4));
    for (const NamedColour& named : kNamedColours)
        if (text == named.name)
            return MakeColour(named.red, named.green, named.blue);
    return MakeColour(128, 128, 128);
}

SvgMatrix IdentityMatrix()
{
    return {1, 0, 0, 1, 0, 0};
}

// Points are column vectors, so the matrix applied first stands on the right of the product.
// Scaling by 2 and then moving by 5 sends x = 3 to 11; the other order would give 16.
SvgMatrix Multiply(const SvgMatrix& first, const SvgMatrix& second)
{
    const SvgMatrix& a = second;
    const SvgMatrix& b = first;
    return {a[0] * b[0] + a[2] * b[1],        a[1] * b[0] + a[3] * b[1],
            a[0] * b[2] + a[2] * b[3],        a[1] * b[2] + a[3] * b[3],
            a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5]};
}

bool Invert(const SvgMatrix& m, SvgMatrix& inverse)
{
    const double det = double(m[0]) * m[3] - double(m[2]) * m[1];
    // Nearly flat matrices are refused along with singular ones: scaling both axes by 0.0005 has
    // the determinant 2.5e-7 and returns false.
    if (det > -1e-6 && det < 1e-6)
        return false;
    const double inv = 1.0 / det;
    // All six values are computed before the assignment, so m and inverse may be the same object.
    inverse = {float(m[3] * inv),
               float(-m[1] * inv),
               float(-m[2] * inv),
               float(m[0] * inv),
               float((double(m[2]) * m[5] - double(m[3]) * m[4]) * inv),
               float((double(m[1]) * m[4] - double(m[0]) * m[5]) * inv)};
    return true;
}

void MapPoint(const SvgMatrix& m, float& x, float& y)
{
    // Kept aside because the next line still needs the old x.
    const float mappedX = m[0] * x + m[2] * y + m[4];
    y = m[1] * x + m[3] * y + m[5];
    x = mappedX;
}

SvgMatrix ParseTransform(std::string_view text)
{
    SvgMatrix transform = IdentityMatrix();
    size_t pos = 0;
    while (pos < text.size())
    {
        // The table size stands for "no item starts here".
        size_t item = std::size(kTransformItems);
        for (size_t i = 0; i < std::size(kTransformItems); ++i)
            if (text.substr(pos).starts_with(kTransformItems[i].name))
            {
                item = i;
                break;
            }
        if (item == std::size(kTransformItems))
        {
            // Moves on by one character, which skips blanks, commas and unknown names alike until
            // an item name begins.
            ++pos;
            continue;
        }
        size_t end = 0;
        const std::vector<float> numbers =
            ReadTransformArguments(text, pos + std::strlen(kTransformItems[item].name), end);
        // Without a "(" and a ")" after it here, no later item has them either.
        if (end == std::string_view::npos)
            break;
        SvgMatrix itemMatrix;
        // The newest item goes first in the product: "translate(10) scale(2)" scales a point and
        // then moves it, so x = 3 becomes 6 and then 16. An item whose values do not fit leaves
        // the transform as it is.
        if (MakeItemMatrix(item, numbers, itemMatrix))
            transform = Multiply(itemMatrix, transform);
        // end is the ")" itself, which starts no item and is skipped in the next round.
        pos = end;
    }
    return transform;
}

// The result is a view into the caller's text and lasts no longer than that text.
std::string_view TrimSpace(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace svg
