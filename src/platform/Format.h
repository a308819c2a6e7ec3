#pragma once
// printf-style formatting and number parsing that ignore the process locale: '.' is always
// the decimal separator, and exponents have at least three digits ("1e+010"), as the
// system's stored texts have them.

#include <cstdarg>
#include <string>

namespace platform
{

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list arguments);

// Appends a float as Format's "%.*g" writes it, with the precision given, and an int as its
// "%d" does: for the many elements of an array's text, without a format's set-up each.
void AppendGeneralFloat(std::string& out, float value, int precision);
void AppendInt(std::string& out, int value);

// Parse a number at the start of text the way strtod/strtol do in the C locale: leading
// white space is skipped and parsing stops at the first character that does not fit.
// end, when given, receives the position after the number (text itself when none).
double ParseDouble(const char* text, const char** end = nullptr);
long long ParseInteger(const char* text, const char** end = nullptr, int base = 10);

// atof/atoi equivalents: 0 when the text does not start with a number.
inline double ToDouble(const std::string& text)
{
    return ParseDouble(text.c_str());
}
int ToInt(const std::string& text);

} // namespace platform
