/*
 * Maps virtual keys to characters and to scan codes and back, using fixed US layout tables.
 * Character lookups go to an installed translator if there is one and to the tables otherwise. The
 * translator is shared by all threads behind one mutex, while the table lookups hold no state and
 * need no lock.
 */
#include "platform/Keyboard.h"

#include <mutex>
#include <utility>

namespace platform
{
namespace
{

struct KeyCharacter
{
    uint32_t virtualKey;
    char character;
};

// Keys outside the letter, digit and keypad-digit ranges that type a character unshifted.
constexpr KeyCharacter kSingleKeys[] = {
    {0x08, '\b'}, {0x09, '\t'}, {0x0D, '\r'}, {0x1B, '\x1b'}, {0x20, ' '}, {0x6A, '*'},
    {0x6B, '+'},  {0x6D, '-'},  {0x6E, '.'},  {0x6F, '/'},    {0xBA, ';'}, {0xBB, '='},
    {0xBC, ','},  {0xBD, '-'},  {0xBE, '.'},  {0xBF, '/'},    {0xC0, '`'}, {0xDB, '['},
    {0xDC, '\\'}, {0xDD, ']'},  {0xDE, '\''},
};

std::mutex& TranslatorMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Callers must hold TranslatorMutex() while they use the reference.
KeyTranslator& InstalledTranslator()
{
    static KeyTranslator translator;
    return translator;
}

} // namespace

int TranslateVirtualKeyUnshifted(uint32_t virtualKey)
{
    if (virtualKey >= '0' && virtualKey <= '9')
        return static_cast<int>(virtualKey);
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return static_cast<int>(virtualKey - 'A' + 'a');
    // Key 0x65, for example, gives '5'.
    if (virtualKey >= 0x60 && virtualKey <= 0x69) // keypad digits
        return static_cast<int>(virtualKey - 0x60 + '0');
    for (const KeyCharacter& key : kSingleKeys)
    {
        if (key.virtualKey == virtualKey)
            return key.character;
    }
    return 0;
}

uint32_t VirtualKeyToScanCode(uint32_t virtualKey)
{
    // The rows of the main block from the left: digits 1 to 0, then the three letter rows.
    static constexpr char kDigits[] = "1234567890";
    static constexpr char kTopRow[] = "QWERTYUIOP";
    static constexpr char kMiddleRow[] = "ASDFGHJKL";
    static constexpr char kBottomRow[] = "ZXCVBNM";
    struct Row
    {
        const char* keys;
        uint32_t firstScanCode;
    };
    static constexpr Row kRows[] = {
        {kDigits, 2}, {kTopRow, 16}, {kMiddleRow, 30}, {kBottomRow, 44}};
    // Letter and digit keys have the codes of their ASCII capitals and digits, so they compare
    // directly with the row text. 'W' is at index 1 of the row that starts at 16 and gives 17.
    for (const Row& row : kRows)
        for (uint32_t i = 0; row.keys[i] != 0; ++i)
            if (uint32_t(row.keys[i]) == virtualKey)
                return row.firstScanCode + i;
    return 0;
}

uint32_t ScanCodeToVirtualKey(uint32_t scanCode)
{
    // The search below also passes over the codes between '9' and 'A', which have scan code 0;
    // without this test, 0 would match the first of them.
    if (scanCode == 0)
        return 0;
    for (uint32_t key = '0'; key <= 'Z'; ++key)
        if (VirtualKeyToScanCode(key) == scanCode)
            return key;
    return 0;
}

KeyTranslator SetKeyTranslator(KeyTranslator translator)
{
    std::lock_guard<std::mutex> lock(TranslatorMutex());
    // The old translator leaves through the return value, so it is destroyed by the caller, after
    // the lock is released.
    return std::exchange(InstalledTranslator(), std::move(translator));
}

int TranslateVirtualKey(uint32_t virtualKey)
{
    KeyTranslator translator;
    {
        std::lock_guard<std::mutex> lock(TranslatorMutex());
        // The copy lets the translator run without the lock, so it may itself call
        // SetKeyTranslator. It also means a replaced translator can still be running on another
        // thread after SetKeyTranslator has returned.
        translator = InstalledTranslator();
    }
    return translator ? translator(virtualKey) : TranslateVirtualKeyUnshifted(virtualKey);
}

} // namespace platform
