#pragma once
// Button outputs of the controller components: one Boolean output per bit of a button word.

#include <cstdint>
#include <span>

class CInst;

// Stores each button whose bit in the word differs from the stored state and triggers its
// output (first output + button), each with a fresh pass id.
void UpdateButtonOutputs(CInst& component, uint16_t word, std::span<const uint16_t> bits,
                         std::span<bool> stored, int firstOutput);
