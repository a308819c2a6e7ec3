/*
 * Edits a text taken from the inputs and returns the result, computed afresh at each request.
 * Replacing works by content and may change the length, so growth is checked against a size bound
 * before all occurrences are replaced. Overriding works by byte position and keeps the length.
 */
#include "primitives/system/InstStringReplace.h"

#include "engine/Helpers.h"

namespace
{

// The occurrences of sought in text, left to right without overlap.
int64_t CountOccurrences(const std::string& text, const std::string& sought)
{
    // The sought text must not be empty: the search would then find it at the same place forever.
    // Stepping by its whole length counts "aa" in "aaaa" twice, not three times.
    int64_t count = 0;
    for (size_t at = text.find(sought); at != std::string::npos;
         at = text.find(sought, at + sought.size()))
        ++count;
    return count;
}

} // namespace

CInstStringReplace::CInstStringReplace(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "Replace", TriggerRule::kEveryTime)
{
}

std::string CInstStringReplace::R2L_GetString(int32_t passId, int)
{
    std::string text = InputString(0, passId);
    std::string sought = InputString(1, passId);
    std::string replacement = InputString(2, passId);
    // This also keeps an empty sought text away from CountOccurrences and ReplaceAll.
    if (text.empty() || sought.empty() || replacement == sought)
        return text;
    if (!InputBoolean(3, passId))
    {
        // Each occurrence grows the text by the difference: counted only when the most
        // occurrences the text can hold could pass the bound.
        if (replacement.size() > sought.size())
        {
            const auto base = int64_t(text.size());
            const auto growth = int64_t(replacement.size() - sought.size());
            // For 6 bytes of text, 2 sought and 5 in their place, at most 3 occurrences fit and
            // each adds 3 bytes, so the result has at most 15.
            const auto most = int64_t(text.size() / sought.size());
            // The cheap upper estimate comes first, and the text is searched only when that does
            // not fit. If the exact count is not admitted either, the answer is an empty text.
            if (!FitsText(base, most, growth) &&
                !AdmitText(base, CountOccurrences(text, sought), growth))
                return {};
        }
        ReplaceAll(text, sought, replacement);
        return text;
    }
    size_t found = text.find(sought);
    if (found != std::string::npos)
        text.replace(found, sought.size(), replacement);
    return text;
}

CInstStringOverride::CInstStringOverride(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "Override", TriggerRule::kEveryTime)
{
}

std::string CInstStringOverride::R2L_GetString(int32_t passId, int)
{
    std::string text = InputString(0, passId);
    int32_t position = InputInt(1, passId);
    std::string replacement = InputString(2, passId);
    // The sign is tested before the cast, which would turn a negative position into a huge one. An
    // empty text also leaves here.
    if (position < 0 || static_cast<size_t>(position) >= text.size())
        return text;
    size_t start = static_cast<size_t>(position);
    std::string result = text.substr(0, start) + replacement;
    if (start + replacement.size() < text.size())
        result += text.substr(start + replacement.size());
    // The result is never shorter than the text here, so this cuts and does not pad: "XYZ" at 4 in
    // "abcdef" gives "abcdXYZ", cut to "abcdXY".
    result.resize(text.size());
    return result;
}
