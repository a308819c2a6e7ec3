#pragma once
// A list of booleans packed one bit per entry (the boolean preset keeps one per program), and
// the four operations that move it through an archive and through the text form of the
// preset table.
//
// Binary form: a signed 32-bit count, then one byte per entry (0 or 1). Text form: "1" and
// "0" separated by one tab.

#include <string>
#include <string_view>
#include <vector>

namespace platform
{
class Archive;
}

using BoolList = std::vector<bool>;

// Writes the list's length, then one byte per entry. The archive must be storing.
void WriteBoolList(platform::Archive& archive, const BoolList& list);
// Reads the stored count n, then sets each entry of the list at its current length (the
// length does not change) from the next stored byte while any remain, else to the default.
// Stored entries beyond the list's length are read and dropped, so the stream stays aligned.
// A count larger than what the stream still holds raises "File corrupted!". The archive must
// be loading.
void ReadBoolList(platform::Archive& archive, BoolList& list, bool defaultValue);
// Reads a list whole: the list takes the stored count as its length, then the stored bytes.
// A negative count, or one larger than what the stream still holds, raises "File corrupted!".
void ReadSizedBoolList(platform::Archive& archive, BoolList& list);
// Appends the entries in the text form.
void WriteBoolListText(std::string& text, const BoolList& list);
// Sets each entry from the next number at the front of the text, which is removed with the
// spaces and tabs before it: true when the number is greater than 0. Without a number the
// entry takes true when the default flag is set, else false.
void ReadBoolListText(std::string_view& text, BoolList& list, bool defaultFlag);
