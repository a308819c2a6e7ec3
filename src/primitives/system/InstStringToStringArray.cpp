/*
 * Converts texts to string arrays and back. The conversions to arrays work out how many elements
 * and bytes the result would have and ask AdmitArray before building it; a refusal gives an empty
 * array, not null. Finished arrays go to m_arrays, which keeps them valid for the caller. The join
 * with a separator likewise checks its length first.
 */
#include "primitives/system/InstStringToStringArray.h"

#include "engine/Helpers.h"
#include "primitives/flow/ArrayValue.h"

#include <algorithm>

namespace
{

// Appends text to array whole when chunk is below 1 or not below its length, else in chunks
// of chunk bytes from the left, the last one shorter.
void AppendChunks(const std::string& text, int32_t chunk, CInst::StringArray& array)
{
    if (chunk < 1 || static_cast<size_t>(chunk) >= text.size())
    {
        array.push_back(text);
        return;
    }
    // With chunks of 3, "abcdefgh" becomes "abc", "def" and "gh". The loop would add nothing for
    // an empty text, but the branch above has already added it as one empty element.
    for (size_t at = 0; at < text.size(); at += static_cast<size_t>(chunk))
        array.push_back(text.substr(at, static_cast<size_t>(chunk)));
}

// The elements AppendChunks makes of text.
int64_t ChunkCount(const std::string& text, int32_t chunk)
{
    // This condition must stay the same as the one in AppendChunks, or the admitted count would
    // differ from the elements made.
    if (chunk < 1 || static_cast<size_t>(chunk) >= text.size())
        return 1;
    // Rounds up so that a shorter last chunk counts: 8 bytes in chunks of 3 give (8 + 2) / 3 = 3.
    return int64_t((text.size() + static_cast<size_t>(chunk) - 1) / static_cast<size_t>(chunk));
}

// At least as many as the parts SplitString makes of text at a separator that is not empty:
// its occurrences, none overlapping, and one. Counted without making them.
int64_t MostSplitParts(const std::string& text, const std::string& separator)
{
    // Three separators in "a,b,,c" make 4 parts, the empty one included.
    int64_t parts = 1;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, at + separator.size()))
        ++parts;
    return parts;
}

} // namespace

CInstStringToStringArray::CInstStringToStringArray(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "S2SA", TriggerRule::kEveryTime)
{
}

CInst::StringArray* CInstStringToStringArray::R2L_GetStringArray(int32_t passId, int)
{
    std::string text = InputString(0, passId);
    StringArray array;
    const auto bytes = int64_t(text.size());
    // One element per byte, so both numbers are the same. The check comes before reserve, which
    // would already claim the memory.
    if (!AdmitArray<StringArray>(*this, bytes, bytes))
        return m_arrays.Keep(GetSynth(), array);
    array.reserve(text.size());
    // Works on bytes, so a character encoded in several bytes is spread over as many elements.
    for (char c : text)
        array.emplace_back(1, c);
    return m_arrays.Keep(GetSynth(), array);
}

CInstStringToStringArray2::CInstStringToStringArray2(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "ToArray", TriggerRule::kOncePerPass)
{
}

CInst::StringArray* CInstStringToStringArray2::R2L_GetStringArray(int32_t passId, int)
{
    std::string text = InputString(0, passId);
    std::string separator = InputString(1, passId);
    int32_t chunk = InputInt(2, passId);
    StringArray array;
    StringArray parts;
    // An empty separator must not reach MostSplitParts, whose search would not advance. The whole
    // text then serves as the single part.
    if (separator.empty())
        parts.push_back(std::move(text));
    else if (!AdmitArray<StringArray>(*this, MostSplitParts(text, separator)))
        // The parts alone would pass what an array holds: none is made.
        return m_arrays.Keep(GetSynth(), array);
    else
        SplitString(text, parts, separator, false, false);
    // Cutting into chunks can multiply the elements, so the final array is admitted separately
    // from the parts. Parts "abcde" and "fg" with chunks of 2 count 3 + 1 = 4 elements and 7
    // bytes.
    int64_t count = 0;
    int64_t bytes = 0;
    for (const std::string& part : parts)
    {
        count += ChunkCount(part, chunk);
        bytes += int64_t(part.size());
    }
    if (!AdmitArray<StringArray>(*this, count, bytes))
        return m_arrays.Keep(GetSynth(), array);
    for (const std::string& part : parts)
        AppendChunks(part, chunk, array);
    return m_arrays.Keep(GetSynth(), array);
}

CInstStringArrayToString::CInstStringArrayToString(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "SA2S", TriggerRule::kEveryTime)
{
}

std::string CInstStringArrayToString::R2L_GetString(int32_t passId, int)
{
    std::string text;
    // Without an array the text stays empty.
    if (StringArray* array = InputStringArray(0, passId))
        JoinStrings(*array, text, {}, false);
    return text;
}

CInstStringArrayToString2::CInstStringArrayToString2(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "ToString", TriggerRule::kOncePerPass)
{
}

std::string CInstStringArrayToString2::R2L_GetString(int32_t passId, int)
{
    std::string text;
    StringArray* array = InputStringArray(0, passId);
    if (array == nullptr)
        return text;
    const std::string separator = InputString(1, passId);
    int64_t joined = 0;
    int64_t bytes = 0;
    // Empty elements are left out of the count because the join skips them and writes no separator
    // for them. "a", "" and "bc" count as 2 elements with 3 bytes.
    for (const std::string& element : *array)
        if (!element.empty())
        {
            ++joined;
            bytes += int64_t(element.size());
        }
    // There is one separator fewer than joined elements, and max keeps that from being -1 when
    // none is left. With "; " the example needs 3 + 1 * 2 = 5 bytes, for "a; bc". A refused length
    // gives an empty text.
    if (AdmitText(bytes, std::max<int64_t>(joined - 1, 0), int64_t(separator.size())))
        JoinStrings(*array, text, separator, true);
    return text;
}
