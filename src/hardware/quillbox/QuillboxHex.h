#pragma once
// The hexadecimal forms in which the sensor board and its modules build and read messages:
// bytes, words and texts as uppercase digit pairs.

#include <cstdint>
#include <string>
#include <string_view>

// The low byte as two uppercase digits.
std::string HexByte(int32_t value);
// "%X" of the 32-bit value, left-padded with "0" to at least four digits.
std::string HexWord(int32_t value);
// A word field of a module message: the value clamped to 0..0xFFFF, then HexWord. A value
// outside that range would give more than four digits (eight for a negative one) and shift
// every field the board reads after it.
std::string HexWordField(int32_t value);
// The value of a "%X" scan of the text; 0 when it holds no digit.
int32_t HexToInt(std::string_view text);
// One character per digit pair.
std::string HexToText(std::string_view text);
// Two uppercase digits per character.
std::string TextToHex(std::string_view text);
