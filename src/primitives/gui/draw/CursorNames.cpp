/*
 * Turns the text of a cursor setting into a cursor code, and a code into a cursor id.
 * ParseCursorName takes a name or a decimal code, and CursorIdForCode looks the code up in
 * kCursorIds. Whatever either does not know becomes the default, code 0 or its id, so callers get
 * a usable value without checking.
 */
#include "primitives/gui/draw/CursorNames.h"

#include "engine/Helpers.h"

#include <cctype>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace
{

// Indexed by cursor code.
constexpr uint32_t kCursorIds[] = {
    5011,  // 0 default
    32513, // 1 I-beam
    32512, // 2 arrow
    5007,  // 3 hand pointer
    5012,  // 4 move
    5018,  // 5 pointer add
    5021,  // 6 pointer delete
    5008,  // 7 small pointer
    32644, // 8 west-east sizing
    32645, // 9 north-south sizing
    5006,  // 10 open hand
    5005,  // 11 closed hand
    5003,  // 12 crosshair
    5004,  // 13 deny
    5019,  // 14 hidden
    32643, // 15 north-east to south-west sizing
    32642, // 16 north-west to south-east sizing
    32646, // 17 four-way sizing
    5022,  // 18 west-east split
    5023,  // 19 north-south split
    32651, // 20 help
    32514, // 21 wait
    32515, // 22 cross
    32649, // 23 hand
};
// Follows the table's length, so a cursor appended there is accepted by both range checks.
constexpr int32_t kCursorCodeCount = int32_t(std::size(kCursorIds));

struct CursorName
{
    const char* name;
    int32_t code;
};

// Names have to be in lower case here, since ParseCursorName lowers the text before the lookup.
// Several names may share a code.
constexpr CursorName kCursorNames[] = {
    {"ibeam", 1},        {"beam", 1},      {"pointer", 2},     {"arrow", 2},
    {"handpointer", 3},  {"move", 4},      {"pointeradd", 5},  {"pointerdel", 6},
    {"smallpointer", 7}, {"resizeew", 8},  {"sizeew", 8},      {"resizewe", 8},
    {"sizewe", 8},       {"resizens", 9},  {"sizens", 9},      {"resizesn", 9},
    {"sizesn", 9},       {"handopen", 10}, {"handclosed", 11}, {"crosshair", 12},
    {"deny", 13},        {"hidden", 14},   {"none", 14},       {"null", 14},
    {"resizenesw", 15},  {"sizenesw", 15}, {"resizeensw", 15}, {"sizeensw", 15},
    {"resizenews", 15},  {"sizenews", 15}, {"resizeenws", 15}, {"sizeenws", 15},
    {"resizeswen", 15},  {"sizeswen", 15}, {"resizewsne", 15}, {"sizewsne", 15},
    {"resizewsen", 15},  {"sizewsen", 15}, {"resizenwse", 16}, {"sizenwse", 16},
    {"resizewnse", 16},  {"sizewnse", 16}, {"resizenwes", 16}, {"sizenwes", 16},
    {"resizewnes", 16},  {"sizewnes", 16}, {"resizesenw", 16}, {"sizesenw", 16},
    {"resizesewn", 16},  {"sizesewn", 16}, {"resizeesnw", 16}, {"sizeesnw", 16},
    {"resizeeswn", 16},  {"sizeeswn", 16}, {"resize", 17},     {"size", 17},
    {"resizeall", 17},   {"sizeall", 17},  {"splitew", 18},    {"splitwe", 18},
    {"splitns", 19},     {"splitsn", 19},  {"help", 20},       {"wait", 21},
    {"cross", 22},       {"hand", 23},
};

// Built on first use, thread-safely; read only afterwards.
const std::unordered_map<std::string_view, int32_t>& CursorNameTable()
{
    // The keys are views of the string literals above, which live as long as the program, so no
    // text is copied.
    static const std::unordered_map<std::string_view, int32_t> table = []
    {
        std::unordered_map<std::string_view, int32_t> names;
        for (const CursorName& entry : kCursorNames)
            names.emplace(entry.name, entry.code);
        return names;
    }();
    return table;
}

} // namespace

int32_t ParseCursorName(const std::string& text)
{
    const std::string name = LowerAscii(Trimmed(text));
    if (name.empty())
        return 0;
    // A leading digit makes the text a code; "-1" is looked up as a name and gives 0. The cast is
    // needed because isdigit is undefined for negative char values.
    if (std::isdigit(static_cast<unsigned char>(name[0])))
    {
        // Reading stops at the first non-digit, so "12px" gives 12. "24" is past the last code and
        // gives 0, as does a number too large for long, which strtol caps at the maximum.
        const long code = std::strtol(name.c_str(), nullptr, 10);
        return code >= 0 && code < kCursorCodeCount ? int32_t(code) : 0;
    }
    const auto& table = CursorNameTable();
    auto found = table.find(name);
    return found != table.end() ? found->second : 0;
}

uint32_t CursorIdForCode(int32_t code)
{
    // Codes may come from elsewhere than ParseCursorName, so the range is checked again before
    // indexing.
    return code >= 0 && code < kCursorCodeCount ? kCursorIds[code] : kCursorIds[0];
}
