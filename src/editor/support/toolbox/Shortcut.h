#pragma once
// A keyboard shortcut: a key and the modifiers that must be held with it, read from and
// printed as text such as "CTRL+SHIFT+A". Key names are the virtual-key names without their
// prefix; letters and digits are written as themselves. Keys come from a fixed US layout, so
// a text means the same key on every machine.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct CShortcut
{
    // The virtual-key code (0 to 255); -1 when the record is empty or unreadable.
    int32_t key = -1;
    uint8_t shift = 0;
    uint8_t ctrl = 0;
    uint8_t alt = 0;

    // Fills the record from the text; an unreadable text leaves key at -1. Modifier words
    // may come in any order; matching is exact (upper case).
    void Parse(const std::string& text);
    // "ALT+", "CTRL+", "SHIFT+" and the key's text; empty when key is negative.
    std::string Format() const;

    bool operator==(const CShortcut& other) const = default;
};

// The names of the keys that have one, by virtual-key code; built on first use.
const std::map<uint8_t, std::string>& GetKeyNameMap();
// The key's name; empty when it has none.
std::string GetKeyName(uint8_t key);
// The key whose name equals the text exactly; none when no key has that name.
std::optional<uint8_t> FindKeyByName(const std::string& name);

// The sixteen default quick keys: component type id and shortcut, in order.
const std::vector<std::pair<int32_t, CShortcut>>& GetDefaultShortcuts();
