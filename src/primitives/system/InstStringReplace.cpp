#include "primitives/system/InstStringReplace.h"

#include "engine/Helpers.h"

CInstStringReplace::CInstStringReplace(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "Replace", TriggerRule::kEveryTime)
{
}

std::string CInstStringReplace::R2L_GetString(int32_t passId, int)
{
    std::string text = InputString(0, passId);
    std::string sought = InputString(1, passId);
    std::string replacement = InputString(2, passId);
    if (text.empty() || sought.empty() || replacement == sought)
        return text;
    if (!InputBoolean(3, passId))
    {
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
    if (position < 0 || static_cast<size_t>(position) >= text.size())
        return text;
    size_t start = static_cast<size_t>(position);
    std::string result = text.substr(0, start) + replacement;
    if (start + replacement.size() < text.size())
        result += text.substr(start + replacement.size());
    result.resize(text.size());
    return result;
}
