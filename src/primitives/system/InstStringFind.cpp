#include "primitives/system/InstStringFind.h"

#include "engine/Helpers.h"

#include <algorithm>

CInstStringFind::CInstStringFind(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "Find", TriggerRule::kEveryTime)
{
}

int32_t CInstStringFind::R2L_GetInt(int32_t passId, int)
{
    std::string text = InputString(0, passId);
    std::string sought = InputString(1, passId);
    if (sought.empty())
        return -1;
    if (!InputBoolean(2, passId))
    {
        text = UpperAscii(std::move(text));
        sought = UpperAscii(std::move(sought));
    }
    // From the end: the described search steps back over each last occurrence of the sought
    // text's first character until the whole sought text stands there, cutting the text before
    // it each time. That is the last position where the sought text stands, which rfind finds
    // directly without the copies; the answers are the same.
    size_t found = InputBoolean(3, passId) ? text.rfind(sought) : text.find(sought);
    return found == std::string::npos ? -1 : static_cast<int32_t>(found);
}

CInstStringArrayFind::CInstStringArrayFind(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "Find", TriggerRule::kEveryTime)
{
}

int32_t CInstStringArrayFind::R2L_GetInt(int32_t passId, int)
{
    StringArray* array = InputStringArray(0, passId);
    if (array == nullptr)
        return -1;
    std::string sought = InputString(1, passId);
    bool matchCase = InputBoolean(2, passId);
    bool fromEnd = InputBoolean(3, passId);
    if (!matchCase)
        sought = UpperAscii(std::move(sought));
    auto equal = [&](const std::string& element)
    { return (matchCase ? element : UpperAscii(element)) == sought; };
    if (fromEnd)
    {
        auto found = std::find_if(array->rbegin(), array->rend(), equal);
        return found == array->rend() ? -1 : static_cast<int32_t>(array->rend() - found - 1);
    }
    auto found = std::find_if(array->begin(), array->end(), equal);
    return found == array->end() ? -1 : static_cast<int32_t>(found - array->begin());
}
