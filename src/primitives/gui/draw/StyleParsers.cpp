/*
 * Turns style text into colours, pen and brush enums, and whole paint tools. A style is split into
 * a colour, a width and a dash style, and the number of parts decides between a solid brush and a
 * pen. Colour text is tried as a name, then as hex, then as decimal channels, and ends as opaque
 * black when nothing fits. The enum parsers share one table search that yields 0 for text it does
 * not find. Bad text therefore gives a default and not an error, so callers cannot tell the two
 * apart.
 */
#include "primitives/gui/draw/StyleParsers.h"

#include "engine/Helpers.h"
#include "platform/Format.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/PaintTool.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// One row of a lookup table, used for colours and enum values alike. Names must be lower case,
// because the text is lowered before it is compared.
struct NamedValue
{
    const char* name;
    uint32_t value;
};

// Values are laid out as 0xAARRGGBB. Some colours have two names, such as aqua and cyan, so a
// value does not lead back to one name.
constexpr NamedValue kColorNames[] = {
    {"aliceblue", 0xFFF0F8FFu},
    {"antiquewhite", 0xFFFAEBD7u},
    {"aqua", 0xFF00FFFFu},
    {"aquamarine", 0xFF7FFFD4u},
    {"azure", 0xFFF0FFFFu},
    {"beige", 0xFFF5F5DCu},
    {"bisque", 0xFFFFE4C4u},
    {"black", 0xFF000000u},
    {"blanchedalmond", 0xFFFFEBCDu},
    {"blue", 0xFF0000FFu},
    {"blueviolet", 0xFF8A2BE2u},
    {"brown", 0xFFA52A2Au},
    {"burlywood", 0xFFDEB887u},
    {"cadetblue", 0xFF5F9EA0u},
    {"chartreuse", 0xFF7FFF00u},
    {"chocolate", 0xFFD2691Eu},
    {"coral", 0xFFFF7F50u},
    {"cornflowerblue", 0xFF6495EDu},
    {"cornsilk", 0xFFFFF8DCu},
    {"crimson", 0xFFDC143Cu},
    {"cyan", 0xFF00FFFFu},
    {"darkblue", 0xFF00008Bu},
    {"darkcyan", 0xFF008B8Bu},
    {"darkgoldenrod", 0xFFB8860Bu},
    {"darkgray", 0xFFA9A9A9u},
    {"darkgreen", 0xFF006400u},
    {"darkkhaki", 0xFFBDB76Bu},
    {"darkmagenta", 0xFF8B008Bu},
    {"darkolivegreen", 0xFF556B2Fu},
    {"darkorange", 0xFFFF8C00u},
    {"darkorchid", 0xFF9932CCu},
    {"darkred", 0xFF8B0000u},
    {"darksalmon", 0xFFE9967Au},
    {"darkseagreen", 0xFF8FBC8Bu},
    {"darkslateblue", 0xFF483D8Bu},
    {"darkslategray", 0xFF2F4F4Fu},
    {"darkturquoise", 0xFF00CED1u},
    {"darkviolet", 0xFF9400D3u},
    {"deeppink", 0xFFFF1493u},
    {"deepskyblue", 0xFF00BFFFu},
    {"dimgray", 0xFF696969u},
    {"dodgerblue", 0xFF1E90FFu},
    {"firebrick", 0xFFB22222u},
    {"floralwhite", 0xFFFFFAF0u},
    {"forestgreen", 0xFF228B22u},
    {"fuchsia", 0xFFFF00FFu},
    {"gainsboro", 0xFFDCDCDCu},
    {"ghostwhite", 0xFFF8F8FFu},
    {"gold", 0xFFFFD700u},
    {"goldenrod", 0xFFDAA520u},
    {"gray", 0xFF808080u},
    {"green", 0xFF008000u},
    {"greenyellow", 0xFFADFF2Fu},
    {"honeydew", 0xFFF0FFF0u},
    {"hotpink", 0xFFFF69B4u},
    {"indianred", 0xFFCD5C5Cu},
    {"indigo", 0xFF4B0082u},
    {"ivory", 0xFFFFFFF0u},
    {"khaki", 0xFFF0E68Cu},
    {"lavender", 0xFFE6E6FAu},
    {"lavenderblush", 0xFFFFF0F5u},
    {"lawngreen", 0xFF7CFC00u},
    {"lemonchiffon", 0xFFFFFACDu},
    {"lightblue", 0xFFADD8E6u},
    {"lightcoral", 0xFFF08080u},
    {"lightcyan", 0xFFE0FFFFu},
    {"lightgoldenrodyellow", 0xFFFAFAD2u},
    {"lightgray", 0xFFD3D3D3u},
    {"lightgreen", 0xFF90EE90u},
    {"lightpink", 0xFFFFB6C1u},
    {"lightsalmon", 0xFFFFA07Au},
    {"lightseagreen", 0xFF20B2AAu},
    {"lightskyblue", 0xFF87CEFAu},
    {"lightslategray", 0xFF778899u},
    {"lightsteelblue", 0xFFB0C4DEu},
    {"lightyellow", 0xFFFFFFE0u},
    {"lime", 0xFF00FF00u},
    {"limegreen", 0xFF32CD32u},
    {"linen", 0xFFFAF0E6u},
    {"magenta", 0xFFFF00FFu},
    {"maroon", 0xFF800000u},
    {"mediumaquamarine", 0xFF66CDAAu},
    {"mediumblue", 0xFF0000CDu},
    {"mediumorchid", 0xFFBA55D3u},
    {"mediumpurple", 0xFF9370DBu},
    {"mediumseagreen", 0xFF3CB371u},
    {"mediumslateblue", 0xFF7B68EEu},
    {"mediumspringgreen", 0xFF00FA9Au},
    {"mediumturquoise", 0xFF48D1CCu},
    {"mediumvioletred", 0xFFC71585u},
    {"midnightblue", 0xFF191970u},
    {"mintcream", 0xFFF5FFFAu},
    {"mistyrose", 0xFFFFE4E1u},
    {"moccasin", 0xFFFFE4B5u},
    {"navajowhite", 0xFFFFDEADu},
    {"navy", 0xFF000080u},
    {"oldlace", 0xFFFDF5E6u},
    {"olive", 0xFF808000u},
    {"olivedrab", 0xFF6B8E23u},
    {"orange", 0xFFFFA500u},
    {"orangered", 0xFFFF4500u},
    {"orchid", 0xFFDA70D6u},
    {"palegoldenrod", 0xFFEEE8AAu},
    {"palegreen", 0xFF98FB98u},
    {"paleturquoise", 0xFFAFEEEEu},
    {"palevioletred", 0xFFDB7093u},
    {"papayawhip", 0xFFFFEFD5u},
    {"peachpuff", 0xFFFFDAB9u},
    {"peru", 0xFFCD853Fu},
    {"pink", 0xFFFFC0CBu},
    {"plum", 0xFFDDA0DDu},
    {"powderblue", 0xFFB0E0E6u},
    {"purple", 0xFF800080u},
    {"red", 0xFFFF0000u},
    {"rosybrown", 0xFFBC8F8Fu},
    {"royalblue", 0xFF4169E1u},
    {"saddlebrown", 0xFF8B4513u},
    {"salmon", 0xFFFA8072u},
    {"sandybrown", 0xFFF4A460u},
    {"seagreen", 0xFF2E8B57u},
    {"seashell", 0xFFFFF5EEu},
    {"sienna", 0xFFA0522Du},
    {"silver", 0xFFC0C0C0u},
    {"skyblue", 0xFF87CEEBu},
    {"slateblue", 0xFF6A5ACDu},
    {"slategray", 0xFF708090u},
    {"snow", 0xFFFFFAFAu},
    {"springgreen", 0xFF00FF7Fu},
    {"steelblue", 0xFF4682B4u},
    {"tan", 0xFFD2B48Cu},
    {"teal", 0xFF008080u},
    {"thistle", 0xFFD8BFD8u},
    {"tomato", 0xFFFF6347u},
    {"transparent", 0x00FFFFFFu},
    {"turquoise", 0xFF40E0D0u},
    {"violet", 0xFFEE82EEu},
    {"wheat", 0xFFF5DEB3u},
    {"white", 0xFFFFFFFFu},
    {"whitesmoke", 0xFFF5F5F5u},
    {"yellow", 0xFFFFFF00u},
    {"yellowgreen", 0xFF9ACD32u},
};
// Stops the build when a row is lost or added by accident; change the number together with the
// table.
static_assert(std::size(kColorNames) == 141);

// Built on first use, thread-safely; read only afterwards.
const std::unordered_map<std::string_view, uint32_t>& ColorNameTable()
{
    static const std::unordered_map<std::string_view, uint32_t> table = []
    {
        // The string_view keys point at the string literals of the table, which live as long as
        // the program, so no text is copied. If a name were listed twice, emplace would keep the
        // first row.
        std::unordered_map<std::string_view, uint32_t> names;
        for (const NamedValue& entry : kColorNames)
            names.emplace(entry.name, entry.value);
        return names;
    }();
    return table;
}

// Leaves argb untouched when the name is not found. The match is exact, so the caller trims and
// lowers the name first.
bool FindColorName(const std::string& name, uint32_t& argb)
{
    const auto& table = ColorNameTable();
    auto found = table.find(name);
    if (found == table.end())
        return false;
    argb = found->second;
    return true;
}

// The number of characters, not the value, picks the form: 8 carry their own alpha, while 6 and 3
// are made opaque. Other lengths give opaque black.
uint32_t ParseHexColor(const std::string& digits)
{
    // strtoul stops at the first character that is not a hex digit and gives 0 when there is none,
    // so "zzz" ends as black.
    const uint32_t value = uint32_t(std::strtoul(digits.c_str(), nullptr, 16));
    switch (digits.size())
    {
    case 8:
        return value;
    case 6:
        return 0xFF000000u | (value & 0xFFFFFFu);
    case 3:
        // Multiplying by 17 doubles a hex digit: F becomes 255 and 8 becomes 136 (0x88). So "f80"
        // gives 0xFFFF8800.
        return 0xFF000000u | ((value >> 8) & 0xF) * 17 << 16 | ((value >> 4) & 0xF) * 17 << 8 |
               (value & 0xF) * 17;
    default:
        return kOpaqueBlack;
    }
}

uint32_t ParseDecimalColor(std::string text)
{
    // Commas and colons are equal as separators: "255,0,0" and "255:0:0" give the same colour.
    std::replace(text.begin(), text.end(), ',', ':');
    std::vector<std::string> parts;
    SplitString(text, parts, ":", false, true);
    uint32_t c[4];
    // Also keeps the loop below inside c, which has room for four channels.
    if (parts.empty() || parts.size() > 4)
        return kOpaqueBlack;
    for (size_t i = 0; i < parts.size(); ++i)
        c[i] = uint32_t(std::clamp(std::strtol(parts[i].c_str(), nullptr, 10), 0L, 255L));
    // Alpha stays 255 unless the text has two or four parts, where it comes first. "64" gives
    // 0xFF404040, "128:64" gives 0x80404040 and "128:255:0:0" gives 0x80FF0000.
    uint32_t a = 255, r, g, b;
    switch (parts.size())
    {
    case 1:
        r = g = b = c[0];
        break;
    case 2:
        a = c[0];
        r = g = b = c[1];
        break;
    case 3:
        r = c[0], g = c[1], b = c[2];
        break;
    default:
        a = c[0], r = c[1], g = c[2], b = c[3];
        break;
    }
    return a << 24 | r << 16 | g << 8 | b;
}

// A name or the decimal text of a value; every value of the table also reads as its number.
int32_t ParseEnumText(const std::string& text, const NamedValue* rows, size_t count)
{
    if (text.empty())
        return 0;
    // Only the case is evened out here; spaces around the text would prevent a match.
    const std::string lower = LowerAscii(text);
    // The first matching row wins. Numbers are compared as text, so "2" matches a row of value 2
    // but "02" does not.
    for (size_t i = 0; i < count; ++i)
        if (lower == rows[i].name || lower == std::to_string(rows[i].value))
            return int32_t(rows[i].value);
    // Also the answer for a number that has no row: "5" as a dash style gives 0.
    return 0;
}

// N is deduced from the table, so the row count cannot differ from it. The result is a plain cast,
// so the numbers in a table must be those of the enum it is used with.
template <typename Enum, size_t N>
Enum ParseEnum(const std::string& text, const NamedValue (&rows)[N])
{
    return Enum(ParseEnumText(text, rows, N));
}

// This table and those below have no row for 0, since text that is not found yields 0 anyway.
constexpr NamedValue kDashCaps[] = {{"round", 2}, {"triangle", 3}};
constexpr NamedValue kDashStyles[] = {{"dash", 1}, {"dot", 2}, {"dashdot", 3}, {"dashdotdot", 4}};
// The values have gaps: numbers between them, such as 4 to 15, are not found and give 0.
constexpr NamedValue kLineCaps[] = {
    {"square", 1},        {"round", 2},        {"triangle", 3},       {"noanchor", 16},
    {"squareanchor", 17}, {"roundanchor", 18}, {"diamondanchor", 19}, {"arrowanchor", 20},
    {"anchormask", 240},  {"custom", 255},
};
constexpr NamedValue kLineJoins[] = {{"bevel", 1}, {"round", 2}, {"miterclipped", 3}};
constexpr NamedValue kPenAlignments[] = {{"inset", 1}};
constexpr NamedValue kWrapModes[] = {{"flipx", 1}, {"flipy", 2}, {"flipxy", 3}, {"clamp", 4}};
// Two names may share a value: "cross" and "largegrid" both give 4.
constexpr NamedValue kHatchStyles[] = {
    {"vertical", 1},
    {"forwarddiagonal", 2},
    {"downwarddiagonal", 2},
    {"backwarddiagonal", 3},
    {"upwarddiagonal", 3},
    {"cross", 4},
    {"largegrid", 4},
    {"diagonalcross", 5},
    {"05percent", 6},
    {"10percent", 7},
    {"20percent", 8},
    {"25percent", 9},
    {"30percent", 10},
    {"40percent", 11},
    {"50percent", 12},
    {"60percent", 13},
    {"70percent", 14},
    {"75percent", 15},
    {"80percent", 16},
    {"90percent", 17},
    {"lightdownwarddiagonal", 18},
    {"lightupwarddiagonal", 19},
    {"darkdownwarddiagonal", 20},
    {"darkupwarddiagonal", 21},
    {"widedownwarddiagonal", 22},
    {"wideupwarddiagonal", 23},
    {"lightvertical", 24},
    {"lighthorizontal", 25},
    {"narrowvertical", 26},
    {"narrowhorizontal", 27},
    {"darkvertical", 28},
    {"darkhorizontal", 29},
    {"dasheddownwarddiagonal", 30},
    {"dashedupwarddiagonal", 31},
    {"dashedhorizontal", 32},
    {"dashedvertical", 33},
    {"smallconfetti", 34},
    {"largeconfetti", 35},
    {"zigzag", 36},
    {"wave", 37},
    {"diagonalbrick", 38},
    {"horizontalbrick", 39},
    {"weave", 40},
    {"plaid", 41},
    {"divot", 42},
    {"dottedgrid", 43},
    {"dotteddiamond", 44},
    {"shingle", 45},
    {"trellis", 46},
    {"sphere", 47},
    {"smallgrid", 48},
    {"smallcheckerboard", 49},
    {"largecheckerboard", 50},
    {"outlineddiamond", 51},
    {"soliddiamond", 52},
};
// Values 1 to 52, plus a second name for each of 2, 3 and 4, make 55 rows.
static_assert(std::size(kHatchStyles) == 55);

} // namespace

// Strips outer brackets, spaces and case, then tries the forms from the most to the least
// specific. The decimal form comes last because it accepts whatever text is left.
uint32_t ParseColorText(const std::string& text)
{
    std::string name = Trimmed(text);
    // When the text is empty or all opening brackets, the search gives npos and min turns that
    // into the full length, so everything is erased.
    name.erase(0, std::min(name.find_first_not_of('('), name.size()));
    const size_t last = name.find_last_not_of(')');
    name.erase(last == std::string::npos ? 0 : last + 1);
    // Trimmed a second time for spaces inside the brackets, as in "( Red )".
    name = LowerAscii(Trimmed(name));
    if (name.empty())
        return kOpaqueBlack;
    uint32_t argb = 0;
    // The whole name goes first, so that "tan" or "teal" is found before its "t" could be taken as
    // a prefix.
    if (FindColorName(name, argb))
        return argb;
    // A "t" prefix asks for half transparency; every leading "t" goes, so names that begin
    // with "t" cannot take it.
    name.erase(0, std::min(name.find_first_not_of('t'), name.size()));
    // "tred" finds red, 0xFFFF0000, and returns 0x80FF0000. Alpha is only ever lowered to 0x80,
    // not raised to it.
    if (FindColorName(name, argb))
        return (argb >> 24) > 0x80 ? (argb & 0xFFFFFFu) | 0x80000000u : argb;
    if (name.compare(0, 2, "0x") == 0)
        return ParseHexColor(name.substr(2));
    if (name.compare(0, 1, "#") == 0)
        return ParseHexColor(name.substr(1));
    return ParseDecimalColor(name);
}

// Gives a solid brush for a colour alone and a pen for a colour with a width: "red" is a brush,
// "red,2,dash" a dashed red pen 2 wide. Empty text gives an opaque black brush.
std::unique_ptr<CPaintTool> PaintToolFromStyleText(const std::string& text)
{
    const std::string style = LowerAscii(Trimmed(text));
    uint32_t color = kOpaqueBlack;
    std::vector<std::string> parts;
    // The zero character stands for empty text and matches none of the tests, so empty text
    // reaches the last branch.
    const char first = style.empty() ? '\0' : style[0];
    if (first == '(')
    {
        // Brackets keep the commas of a decimal colour apart from those of the style: in
        // "(255,0,0),2" the split sees only what follows the closing bracket.
        std::string before, after;
        SplitAtFirst(style, ")", before, after);
        color = ParseColorText(before);
        // The rest starts with a comma. The width is read from parts[1], so this counts on the
        // empty text before that comma being kept as parts[0].
        SplitString(after, parts, ",", false, true);
    }
    else if (style.compare(0, 2, "0x") == 0 || first == '#' || (first >= 'a' && first <= 'z'))
    {
        // A name or hex colour has no commas of its own, so the whole style can be split and its
        // first part is the colour.
        SplitString(style, parts, ",", false, true);
        color = ParseColorText(parts.empty() ? std::string() : parts[0]);
    }
    else
    {
        // Text that starts with a digit is all colour, its commas separating channels: "255,0,0"
        // is a red brush and not a pen. A decimal colour needs brackets to carry a width.
        color = ParseColorText(style);
    }
    auto tool = std::make_unique<CPaintTool>();
    if (parts.size() < 2)
    {
        tool->FromColor(color);
        return tool;
    }
    // The width reads with a point whatever locale the host sets.
    auto pen = std::make_unique<platform::Pen>(platform::Color(color),
                                               float(platform::ParseDouble(parts[1].c_str())));
    // The dash style may be left out; an unknown name in its place gives the enum's value 0.
    pen->SetDashStyle(parts.size() > 2 ? ParseDashStyle(parts[2]) : platform::DashStyle::Solid);
    tool->TakePen(std::move(pen));
    return tool;
}

platform::DashCap ParseDashCap(const std::string& text)
{
    return ParseEnum<platform::DashCap>(text, kDashCaps);
}

// Also reads the third part of a style text, which has already been lowered there.
platform::DashStyle ParseDashStyle(const std::string& text)
{
    return ParseEnum<platform::DashStyle>(text, kDashStyles);
}

platform::LineCap ParseLineCap(const std::string& text)
{
    return ParseEnum<platform::LineCap>(text, kLineCaps);
}

platform::LineJoin ParseLineJoin(const std::string& text)
{
    return ParseEnum<platform::LineJoin>(text, kLineJoins);
}

// The table has one row, so only "inset" and "1" give something other than 0.
platform::PenAlignment ParsePenAlignment(const std::string& text)
{
    return ParseEnum<platform::PenAlignment>(text, kPenAlignments);
}

// "flipxy" and "3" give the same mode; a name without a row, such as "tile", gives 0.
platform::WrapMode ParseWrapMode(const std::string& text)
{
    return ParseEnum<platform::WrapMode>(text, kWrapModes);
}

// "05percent" is found by its name, while the bare number "5" gives the diagonalcross row.
platform::HatchStyle ParseHatchStyle(const std::string& text)
{
    return ParseEnum<platform::HatchStyle>(text, kHatchStyles);
}
