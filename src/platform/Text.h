#pragma once
// Text inside the system is std::string holding Windows-1252 bytes, as stored files have
// it. These convert at the edges: drawing, file names, the script interpreter.

#include <string>

namespace platform
{

std::string Cp1252ToUtf8(const std::string& text);
// Characters that Windows-1252 cannot hold, and malformed UTF-8, become '?'.
std::string Utf8ToCp1252(const std::string& text);
// The value of a hexadecimal digit (either case); -1 for any other character.
int HexDigitValue(char c);

} // namespace platform
