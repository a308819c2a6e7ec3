#pragma once
// Helpers for strings, text encodings and GUIDs that every subsystem shares. Strings hold
// Windows-1252 bytes; helpers return new strings unless a parameter is changed in place.

#include "platform/Guid.h"

#include <algorithm>
#include <string>
#include <vector>

// printf-style formatting into a new string of any length, in the C locale. A null format
// throws std::invalid_argument.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// text without white space (space, tab, line feed, vertical tab, form feed, carriage return)
// at either end.
std::string Trimmed(std::string text);
// text with the letters A to Z in lower case; other bytes stay.
std::string LowerAscii(std::string text);
// text with the letters a to z in upper case; other bytes stay (the C run time's upper-casing
// in its "C" locale).
std::string UpperAscii(std::string text);
// Replaces every occurrence of from in text, left to right, by to; nothing for an empty from.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

// path with a separator appended unless it is empty or already ends in '/' or '\'.
std::string AddTrailingBackslash(const std::string& path);
// Removes from text every character that occurs in set.
void RemoveCharacters(std::string& text, const std::string& set);
// True when prefix is not empty and text begins with it.
bool StartsWith(const std::string& text, const std::string& prefix);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

// Writes '\' as "\\", tab as "\t", carriage return as "\r" and line feed as "\n"; true when
// anything was replaced.
bool EscapeControlChars(std::string& text);
// The reverse, in one left-to-right pass, so "\\t" gives back '\' and 't'; a backslash
// before any other character stays. True when anything was replaced.
bool UnescapeControlChars(std::string& text);

// Appends the parts of text between separators to list, each with white space trimmed.
// trimEndFirst removes trailing white space from the whole text first; lineBreaksSeparate
// makes each CR LF a separator too (a separator directly before a CR LF counts once).
void SplitString(const std::string& text, std::vector<std::string>& list,
                 const std::string& separator, bool trimEndFirst, bool lineBreaksSeparate);
// The text with every bare line feed made a CR LF (texts typed on this system may break lines
// with a line feed alone; SplitString knows CR LF only).
std::string WithCrLfLineBreaks(const std::string& text);
// Appends the strings of list to output with separator between them; skipEmpty leaves empty
// strings out, separator included.
void JoinStrings(const std::vector<std::string>& list, std::string& output,
                 const std::string& separator, bool skipEmpty);
// before = text and after = empty; when separator occurs, before is the text in front of it
// and after the text from one character past its start.
void SplitAtFirst(const std::string& text, const std::string& separator, std::string& before,
                  std::string& after);
// Returns the text in front of the first separator and leaves in text what begins one
// character past it; without a separator returns the whole text and empties it.
std::string CutFirstToken(std::string& text, const std::string& separator);

// Removes the first element equal to pointer and keeps the order of the rest; the object is
// not deleted. False when no element equals pointer.
template <typename T> bool RemoveFromVector(std::vector<T*>& vector, const T* pointer)
{
    auto found = std::find(vector.begin(), vector.end(), pointer);
    if (found == vector.end())
        return false;
    vector.erase(found);
    return true;
}

// Converts text between Windows code page numbers; throws std::system_error for a code page
// that cannot be converted.
std::string ConvertCodePage(const std::string& text, int sourceCodePage, int targetCodePage);
// The system's text as UTF-8, for the script interpreter; empty for a null text.
std::string AnsiToUtf8(const char* text);
std::string AnsiToUtf8(const std::string& text);
// The Windows code page number of an encoding name (white space and letter case ignored),
// or -1.
int GetCodePageFromName(const std::string& name);
// The Windows code page number of a character set named exactly as the table has it (lower
// case, no white space), or -1.
int CodePageFromCharsetName(const std::string& name);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal.
std::string GuidToString(const platform::Guid& guid);
// Parses the braced form (either letter case); on failure guid becomes all zeros and the
// result is false.
bool StringToGuid(const std::string& text, platform::Guid& guid);
