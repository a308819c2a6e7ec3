#pragma once
// Reading and writing the literal numbers of the DSP code language and of the assembly text
// that the translator writes. The assembler reads its literals with the same rules.

#include <string>

// "true" -1, "false" 0, "0x" followed by hexadecimal digits, else a decimal integer (0 when
// the text starts with no number).
int DspParseIntLiteral(const std::string& text);
// "true" all 32 bits set, "false" 0, "0x" and the float's bit pattern, else a decimal number
// rounded to float precision.
float DspParseFloatLiteral(const std::string& text);
// As DspParseFloatLiteral with the 64-bit pattern and double precision.
double DspParseDoubleLiteral(const std::string& text);

// "%g" text of the value with the trailing zeros of a fraction removed; negative zero and
// values that are not finite as "0x" and the bit pattern.
std::string DspFormatFloatLiteral(float value);
std::string DspFormatDoubleLiteral(double value);
