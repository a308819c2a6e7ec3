/*
 * Holds two text components that compute their answer on each request: one converts input 0 from
 * the code page of input 1 to that of input 2, the other answers a line end or tab chosen by
 * number.
 */
#include "primitives/system/InstStringCharset.h"

#include "engine/Helpers.h"

#include <cstdlib>
#include <system_error>

int CodePageOfCharsetInput(const std::string& name)
{
    std::string trimmed = Trimmed(name);
    if (trimmed.empty())
        return 0;
    // Names match as written: "UTF-8" is no name and, read as a number, gives code page 0.
    int codePage = CodePageFromCharsetName(trimmed);
    if (codePage >= 0)
        return codePage;
    // Reads leading digits and ignores what follows: an unknown name such as "1252x" gives 1252,
    // and one that starts with a letter gives 0.
    return static_cast<int>(std::strtoul(trimmed.c_str(), nullptr, 10));
}

CInstStringCharset::CInstStringCharset(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "Charset", TriggerRule::kEveryTime)
{
}

std::string CInstStringCharset::R2L_GetString(int32_t passId, int)
{
    std::string text = InputString(0, passId);
    if (text.empty())
        return {};
    int source = CodePageOfCharsetInput(InputString(1, passId));
    int target = CodePageOfCharsetInput(InputString(2, passId));
    // Equal code pages answer empty text, not the input unchanged; two empty charset names both
    // come to 0 and end here.
    if (source == target)
        return {};
    try
    {
        return ConvertCodePage(text, source, target);
    }
    catch (const std::system_error&)
    {
        return {};
    }
}

CInstStringSpecialCharacters::CInstStringSpecialCharacters(CInstCustom* parent,
                                                           platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "SpecialCharacters", TriggerRule::kEveryTime)
{
}

std::string CInstStringSpecialCharacters::R2L_GetString(int32_t passId, int)
{
    switch (InputInt(0, passId))
    {
    case 1:
        return "\n";
    case 2:
        return "\r";
    case 3:
        return "\t";
    // Zero and numbers outside 1 to 3 give the two-character line end.
    default:
        return "\r\n";
    }
}
