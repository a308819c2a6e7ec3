/*
 * Turns shortcut text into a key code with modifier flags and back again. Parse strips the
 * modifier words, then resolves what is left through the name table or, failing that, through the
 * US layout. Format goes the other way: the name first, then the character the key types. Both
 * directions share the map from GetKeyNameMap, and the default list is built through Parse, so its
 * entries follow the same rules as text read from a file.
 */
#include "editor/support/toolbox/Shortcut.h"

#include <algorithm>
#include <cctype>

#include "engine/Helpers.h"
#include "platform/Keyboard.h"
#include "platform/ui/WindowSystem.h"

namespace
{

struct KeyNameRow
{
    uint8_t code;
    const char* name;
};

// Every virtual-key constant's value and name, in code order; where several constants share a
// code the first one names it.
constexpr KeyNameRow kKeyNameRows[] = {
    {0x01, "LBUTTON"},
    {0x02, "RBUTTON"},
    {0x03, "CANCEL"},
    {0x04, "MBUTTON"},
    {0x05, "XBUTTON1"},
    {0x06, "XBUTTON2"},
    {0x08, "BACK"},
    {0x09, "TAB"},
    {0x0C, "CLEAR"},
    {0x0D, "RETURN"},
    {0x10, "SHIFT"},
    {0x11, "CONTROL"},
    {0x12, "MENU"},
    {0x13, "PAUSE"},
    {0x14, "CAPITAL"},
    {0x15, "KANA"},
    {0x15, "HANGEUL"},
    {0x15, "HANGUL"},
    {0x17, "JUNJA"},
    {0x18, "FINAL"},
    {0x19, "HANJA"},
    {0x19, "KANJI"},
    {0x1B, "ESCAPE"},
    {0x1C, "CONVERT"},
    {0x1D, "NONCONVERT"},
    {0x1E, "ACCEPT"},
    {0x1F, "MODECHANGE"},
    {0x20, "SPACE"},
    {0x21, "PRIOR"},
    {0x22, "NEXT"},
    {0x23, "END"},
    {0x24, "HOME"},
    {0x25, "LEFT"},
    {0x26, "UP"},
    {0x27, "RIGHT"},
    {0x28, "DOWN"},
    {0x29, "SELECT"},
    {0x2A, "PRINT"},
    {0x2B, "EXECUTE"},
    {0x2C, "SNAPSHOT"},
    {0x2D, "INSERT"},
    {0x2E, "DELETE"},
    {0x2F, "HELP"},
    {0x5B, "LWIN"},
    {0x5C, "RWIN"},
    {0x5D, "APPS"},
    {0x5F, "SLEEP"},
    {0x60, "NUMPAD0"},
    {0x61, "NUMPAD1"},
    {0x62, "NUMPAD2"},
    {0x63, "NUMPAD3"},
    {0x64, "NUMPAD4"},
    {0x65, "NUMPAD5"},
    {0x66, "NUMPAD6"},
    {0x67, "NUMPAD7"},
    {0x68, "NUMPAD8"},
    {0x69, "NUMPAD9"},
    {0x6A, "MULTIPLY"},
    {0x6B, "ADD"},
    {0x6C, "SEPARATOR"},
    {0x6D, "SUBTRACT"},
    {0x6E, "DECIMAL"},
    {0x6F, "DIVIDE"},
    {0x70, "F1"},
    {0x71, "F2"},
    {0x72, "F3"},
    {0x73, "F4"},
    {0x74, "F5"},
    {0x75, "F6"},
    {0x76, "F7"},
    {0x77, "F8"},
    {0x78, "F9"},
    {0x79, "F10"},
    {0x7A, "F11"},
    {0x7B, "F12"},
    {0x7C, "F13"},
    {0x7D, "F14"},
    {0x7E, "F15"},
    {0x7F, "F16"},
    {0x80, "F17"},
    {0x81, "F18"},
    {0x82, "F19"},
    {0x83, "F20"},
    {0x84, "F21"},
    {0x85, "F22"},
    {0x86, "F23"},
    {0x87, "F24"},
    {0x90, "NUMLOCK"},
    {0x91, "SCROLL"},
    {0x92, "OEM_NEC_EQUAL"},
    {0x92, "OEM_FJ_JISHO"},
    {0x93, "OEM_FJ_MASSHOU"},
    {0x94, "OEM_FJ_TOUROKU"},
    {0x95, "OEM_FJ_LOYA"},
    {0x96, "OEM_FJ_ROYA"},
    {0xA0, "LSHIFT"},
    {0xA1, "RSHIFT"},
    {0xA2, "LCONTROL"},
    {0xA3, "RCONTROL"},
    {0xA4, "LMENU"},
    {0xA5, "RMENU"},
    {0xA6, "BROWSER_BACK"},
    {0xA7, "BROWSER_FORWARD"},
    {0xA8, "BROWSER_REFRESH"},
    {0xA9, "BROWSER_STOP"},
    {0xAA, "BROWSER_SEARCH"},
    {0xAB, "BROWSER_FAVORITES"},
    {0xAC, "BROWSER_HOME"},
    {0xAD, "VOLUME_MUTE"},
    {0xAE, "VOLUME_DOWN"},
    {0xAF, "VOLUME_UP"},
    {0xB0, "MEDIA_NEXT_TRACK"},
    {0xB1, "MEDIA_PREV_TRACK"},
    {0xB2, "MEDIA_STOP"},
    {0xB3, "MEDIA_PLAY_PAUSE"},
    {0xB4, "LAUNCH_MAIL"},
    {0xB5, "LAUNCH_MEDIA_SELECT"},
    {0xB6, "LAUNCH_APP1"},
    {0xB7, "LAUNCH_APP2"},
    {0xBA, "OEM_1"},
    {0xBB, "OEM_PLUS"},
    {0xBC, "OEM_COMMA"},
    {0xBD, "OEM_MINUS"},
    {0xBE, "OEM_PERIOD"},
    {0xBF, "OEM_2"},
    {0xC0, "OEM_3"},
    {0xDB, "OEM_4"},
    {0xDC, "OEM_5"},
    {0xDD, "OEM_6"},
    {0xDE, "OEM_7"},
    {0xDF, "OEM_8"},
    {0xE1, "OEM_AX"},
    {0xE2, "OEM_102"},
    {0xE3, "ICO_HELP"},
    {0xE4, "ICO_00"},
    {0xE5, "PROCESSKEY"},
    {0xE6, "ICO_CLEAR"},
    {0xE7, "PACKET"},
    {0xE9, "OEM_RESET"},
    {0xEA, "OEM_JUMP"},
    {0xEB, "OEM_PA1"},
    {0xEC, "OEM_PA2"},
    {0xED, "OEM_PA3"},
    {0xEE, "OEM_WSCTRL"},
    {0xEF, "OEM_CUSEL"},
    {0xF0, "OEM_ATTN"},
    {0xF1, "OEM_FINISH"},
    {0xF2, "OEM_COPY"},
    {0xF3, "OEM_AUTO"},
    {0xF4, "OEM_ENLW"},
    {0xF5, "OEM_BACKTAB"},
    {0xF6, "ATTN"},
    {0xF7, "CRSEL"},
    {0xF8, "EXSEL"},
    {0xF9, "EREOF"},
    {0xFA, "PLAY"},
    {0xFB, "ZOOM"},
    {0xFC, "NONAME"},
    {0xFD, "PA1"},
    {0xFE, "OEM_CLEAR"},
};

// The key that types the character, as the low byte of the layout's answer (255 for a
// character the layout cannot type).
int32_t KeyOfCharacter(char character)
{
    // The upper byte of the answer carries the shift state; masking drops it, so 'A' and 'a' both
    // give 0x41. The mask also turns -1 into 255, so the result is never negative.
    return platform::VkKeyScanUs(character) & 0xFF;
}

// Only the first match goes, so a repeated word stays: in SHIFT+SHIFT the first sets the flag and
// the second is left to be read as key 0x10.
bool RemoveFirst(std::vector<std::string>& parts, const char* word)
{
    auto found = std::find(parts.begin(), parts.end(), word);
    if (found == parts.end())
        return false;
    parts.erase(found);
    return true;
}

CShortcut ParsedShortcut(const char* text)
{
    CShortcut shortcut;
    shortcut.Parse(text);
    return shortcut;
}

} // namespace

const std::map<uint8_t, std::string>& GetKeyNameMap()
{
    static const std::map<uint8_t, std::string> map = []
    {
        std::map<uint8_t, std::string> names;
        for (const KeyNameRow& row : kKeyNameRows)
            names.emplace(row.code, row.name); // an earlier name of the code stays
        return names;
    }();
    return map;
}

std::string GetKeyName(uint8_t key)
{
    const auto& map = GetKeyNameMap();
    const auto found = map.find(key);
    return found != map.end() ? found->second : std::string();
}

std::optional<uint8_t> FindKeyByName(const std::string& name)
{
    // Searches the map by value, so only the name kept for a code is found: 0x15 answers to KANA,
    // not to HANGUL.
    for (const auto& [code, keyName] : GetKeyNameMap())
        if (keyName == name)
            return code;
    return std::nullopt;
}

// Splits at the plus signs, takes out the modifier words and accepts at most one key among the
// remaining parts. CTRL+SHIFT+A leaves only A, which has no name row and becomes 0x41 through the
// layout. Modifiers alone leave key at -1 with their flags set.
void CShortcut::Parse(const std::string& text)
{
    *this = CShortcut();
    std::vector<std::string> parts;
    SplitString(text, parts, "+", true, true);
    // The modifiers must go before the loop, which would otherwise take SHIFT for the key of that
    // name and CTRL for the letter C.
    shift = RemoveFirst(parts, "SHIFT") ? 1 : 0;
    ctrl = RemoveFirst(parts, "CTRL") ? 1 : 0;
    alt = RemoveFirst(parts, "ALT") ? 1 : 0;
    bool keyRead = false;
    for (const std::string& part : parts)
    {
        if (part.empty())
        {
            // An empty part stands for the "+" key until a key part has been read.
            if (!keyRead)
                key = KeyOfCharacter('+');
            // keyRead stays false here, so a key part that follows still replaces the plus key.
            continue;
        }
        if (keyRead)
        {
            // A second key makes the text unreadable: A+B sets 0x41 for A, then goes back to -1 at
            // B. The modifier flags keep their values, so test key rather than compare with an
            // empty record.
            key = -1;
            return;
        }
        keyRead = true;
        const std::optional<uint8_t> named = FindKeyByName(part);
        // Names come first, so F1 is 0x70 and not the letter F; without a name only the first
        // character counts.
        key = named ? *named : KeyOfCharacter(part[0]);
    }
}

std::string CShortcut::Format() const
{
    if (key < 0)
        return {};
    const uint32_t code = static_cast<uint32_t>(key) & 0xFF;
    std::string text = GetKeyName(static_cast<uint8_t>(code));
    if (text.empty())
    {
        // A key without a name types its character with no modifier held.
        const uint32_t scanCode = platform::VirtualKeyToScanCode(code);
        const int character =
            platform::TranslateVirtualKeyUnshifted(platform::ScanCodeToVirtualKey(scanCode));
        // 0x41 yields 'a' here and is printed as A; zero or less means no character and leaves the
        // text without a key part.
        if (character > 0)
            text.assign(1, static_cast<char>(std::toupper(character)));
    }
    // A modifier is not put in front of itself: key 0x10 with shift set prints SHIFT, not
    // SHIFT+SHIFT. Each prefix goes before the previous one, so all three together read
    // ALT+CTRL+SHIFT+A.
    if (shift && code != 0x10 && code != 0xA0 && code != 0xA1)
        text = "SHIFT+" + text;
    if (ctrl && code != 0x11 && code != 0xA2 && code != 0xA3)
        text = "CTRL+" + text;
    if (alt && code != 0x12 && code != 0xA4 && code != 0xA5)
        text = "ALT+" + text;
    return text;
}

const std::vector<std::pair<int32_t, CShortcut>>& GetDefaultShortcuts()
{
    // Every default is a bare letter, so its modifiers are 0 and its key comes from the layout,
    // such as 0x41 for type 236. Parsing waits for the first call.
    static const std::vector<std::pair<int32_t, CShortcut>> defaults = {
        {236, ParsedShortcut("A")},  {406, ParsedShortcut("B")}, {154, ParsedShortcut("C")},
        {29, ParsedShortcut("D")},   {1110, ParsedShortcut("E")}, {11, ParsedShortcut("F")},
        {1191, ParsedShortcut("G")}, {138, ParsedShortcut("I")}, {1, ParsedShortcut("M")},
        {139, ParsedShortcut("O")},  {1192, ParsedShortcut("P")}, {22, ParsedShortcut("Q")},
        {402, ParsedShortcut("R")},  {88, ParsedShortcut("S")},  {401, ParsedShortcut("T")},
        {17, ParsedShortcut("Z")},
    };
    return defaults;
}
