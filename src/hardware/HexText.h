#pragma once
// Binary reports and messages as text: two hexadecimal digits a byte, without separators.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bytes of each full pair of digits, in either case; an odd last character is ignored and
// a pair that is not hexadecimal gives the byte 0.
std::vector<uint8_t> HexTextToBytes(std::string_view text);
// Two upper-case digits a byte.
std::string BytesToHexText(const uint8_t* bytes, size_t count);
