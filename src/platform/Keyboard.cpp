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
    if (virtualKey >= 0x60 && virtualKey <= 0x69) // keypad digits
        return static_cast<int>(virtualKey - 0x60 + '0');
    for (const KeyCharacter& key : kSingleKeys)
    {
        if (key.virtualKey == virtualKey)
            return key.character;
    }
    return 0;
}

KeyTranslator SetKeyTranslator(KeyTranslator translator)
{
    std::lock_guard<std::mutex> lock(TranslatorMutex());
    return std::exchange(InstalledTranslator(), std::move(translator));
}

int TranslateVirtualKey(uint32_t virtualKey)
{
    KeyTranslator translator;
    {
        std::lock_guard<std::mutex> lock(TranslatorMutex());
        translator = InstalledTranslator();
    }
    return translator ? translator(virtualKey) : TranslateVirtualKeyUnshifted(virtualKey);
}

} // namespace platform
