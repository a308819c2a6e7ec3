/*
 * Cuts a text or a string array at a count read from the inputs. The text cuts that may start past
 * the beginning go through SubText, which absorbs positions and counts out of range. The array
 * split copies each part and hands it to a per-thread store, because it returns a pointer.
 */
#include "primitives/system/InstStringSplit.h"

#include <algorithm>

std::string SubText(const std::string& text, int32_t position, int32_t count)
{
    // substr throws for a position beyond the end, and a negative number cast to size_t would be
    // huge, so both are caught first. A count past the end needs no check: 10 bytes from 4 in
    // "abcdef" give "ef".
    if (position < 0 || static_cast<size_t>(position) >= text.size() || count < 0)
        return {};
    return text.substr(static_cast<size_t>(position), static_cast<size_t>(count));
}

CInstStringSplit::CInstStringSplit(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "Split", TriggerRule::kEveryTime)
{
}

std::string CInstStringSplit::R2L_GetString(int32_t passId, int index)
{
    std::string text = InputString(0, passId);
    int32_t count = InputInt(1, passId);
    if (index == 0)
        return count < 1 ? std::string() : text.substr(0, static_cast<size_t>(count));
    // The text's size as count means everything to the end. A count of 2 splits "abcdef" into "ab"
    // and "cdef"; a negative one leaves the whole text here.
    return SubText(text, std::max(0, count), static_cast<int32_t>(text.size()));
}

CInstStringSubStr::CInstStringSubStr(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "SubString", TriggerRule::kEveryTime)
{
}

std::string CInstStringSubStr::R2L_GetString(int32_t passId, int)
{
    std::string text = InputString(0, passId);
    int32_t start = InputInt(1, passId);
    return SubText(text, start, InputInt(2, passId));
}

CInstStringArraySplit::CInstStringArraySplit(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "Split", TriggerRule::kRenewed)
{
}

CInst::StringArray* CInstStringArraySplit::R2L_GetStringArray(int32_t passId, int index)
{
    StringArray* array = InputStringArray(0, passId);
    int32_t count = InputInt(1, passId);
    size_t size = array != nullptr ? array->size() : 0;
    // Keeps the split within the array, so that the iterators below stay valid: of 5 elements, -3
    // splits at 0 and 8 splits at 5.
    size_t split = static_cast<size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(size)));
    if (index == 0)
    {
        if (array == nullptr)
            return nullptr;
        StringArray first(array->begin(), array->begin() + static_cast<ptrdiff_t>(split));
        // The two outputs have separate stores, so asking for one part does not replace the other
        // part a thread still holds.
        return m_first.Keep(GetSynth(), first);
    }
    // Without an array this output gives an empty array, where output 0 gives null.
    StringArray rest;
    if (array != nullptr)
        rest.assign(array->begin() + static_cast<ptrdiff_t>(split), array->end());
    return m_rest.Keep(GetSynth(), rest);
}
