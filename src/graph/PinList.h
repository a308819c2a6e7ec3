#pragma once
// What the pins share about their module's lists of pins.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Empties a pin's entry in its module's pin list as the pin goes: the entry at the pin's index
// when it holds the pin, so a module's close costs one step a pin, else every entry that does.
template <typename Pin> void ForgetPin(std::vector<Pin*>& pins, Pin* pin, int32_t index)
{
    if (index >= 0 && static_cast<size_t>(index) < pins.size() &&
        pins[static_cast<size_t>(index)] == pin)
        pins[static_cast<size_t>(index)] = nullptr;
    else
        std::replace(pins.begin(), pins.end(), pin, static_cast<Pin*>(nullptr));
}
