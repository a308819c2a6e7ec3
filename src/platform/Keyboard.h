#pragma once
// Translation of a virtual key to the character it types with the current keyboard state.
// The user-interface back end, which follows the modifier keys, installs its translator;
// without one the unshifted US layout applies.

#include <cstdint>
#include <functional>

namespace platform
{

// The character the key gives, or 0 when it gives none or more than one.
using KeyTranslator = std::function<int(uint32_t virtualKey)>;

// Installs the translator; returns the previous one. An empty one restores the default.
KeyTranslator SetKeyTranslator(KeyTranslator translator);
int TranslateVirtualKey(uint32_t virtualKey);

// The default: what the key types with no modifier held on a US layout.
int TranslateVirtualKeyUnshifted(uint32_t virtualKey);

// The keyboard's scan code (set 1) of a letter or digit key, where keys sit on a US layout;
// 0 for other keys.
uint32_t VirtualKeyToScanCode(uint32_t virtualKey);
// The letter or digit key at a scan code (set 1) of a US layout; 0 for other scan codes.
uint32_t ScanCodeToVirtualKey(uint32_t scanCode);

} // namespace platform
