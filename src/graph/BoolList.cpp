/*
 * Moves lists of flags through an archive as bytes and through preset text as digits. The plain
 * readers fit the stored data to the list's present length and fill gaps with a default, while the
 * sized reader takes its length from the archive. The text reader consumes its input, so
 * successive lists can be read from one view.
 */
#include "graph/BoolList.h"

#include "platform/Archive.h"
#include "platform/Format.h"

#include <cstdint>
#include <cstring>

namespace
{

bool IsNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E' || c == '.';
}

// Takes the next number off the front of the text; false when there is none.
bool TakeNumber(std::string_view& text, double& value)
{
    // From "1<tab>0" the first call takes 1 and leaves the tab and the 0. A character that cannot
    // belong to a number is not removed, so it stops later calls too and the remaining entries get
    // the default.
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        start = text.size();
    size_t end = start;
    while (end < text.size() && IsNumberCharacter(text[end]))
        ++end;
    const std::string number(text.substr(start, end - start));
    text.remove_prefix(end);
    if (number.empty())
        return false;
    value = platform::ParseDouble(number.c_str());
    return true;
}

bool ReadEntry(platform::Archive& archive)
{
    return archive.Get<uint8_t>() != 0;
}

} // namespace

void WriteBoolList(platform::Archive& archive, const BoolList& list)
{
    archive << static_cast<int32_t>(list.size());
    for (bool entry : list)
        archive << static_cast<uint8_t>(entry ? 1 : 0);
}

void ReadBoolList(platform::Archive& archive, BoolList& list, bool defaultValue)
{
    int32_t stored = archive.Get<int32_t>();
    // A count of 0 or less is not checked; it acts as an empty list and gives each entry the
    // default.
    if (stored > 0)
        archive.CheckCount(static_cast<uint64_t>(stored), 1);
    for (size_t i = 0; i < list.size(); ++i)
    {
        // With four entries and two stored bytes, entries 0 and 1 are read and entries 2 and 3
        // take the default.
        if (stored > 0)
        {
            list[i] = ReadEntry(archive);
            --stored;
        }
        else
        {
            list[i] = defaultValue;
        }
    }
    // Entries the list has no room for are skipped.
    for (; stored > 0; --stored)
        archive.Get<uint8_t>();
}

void ReadSizedBoolList(platform::Archive& archive, BoolList& list)
{
    // Read as unsigned, a negative count is beyond any stream.
    const auto stored = static_cast<uint32_t>(archive.Get<int32_t>());
    // Checked before the resize, so a false count allocates nothing; -1 arrives here as
    // 4294967295.
    archive.CheckCount(stored, 1);
    list.resize(stored);
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = ReadEntry(archive);
}

void WriteBoolListText(std::string& text, const BoolList& list)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (i > 0)
            text += '\t';
        text += list[i] ? '1' : '0';
    }
}

void ReadBoolListText(std::string_view& text, BoolList& list, bool defaultFlag)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        double value = 0.0;
        if (!TakeNumber(text, value))
            value = defaultFlag ? 1.0 : 0.0;
        list[i] = value > 0.0;
    }
}
