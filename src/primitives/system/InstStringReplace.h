#pragma once
// Editing texts: replacing a sought text, and overwriting a text from a position on without
// changing its length.

#include "primitives/system/InstStringBase.h"

class CInstStringReplace final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 684;
    CInstStringReplace(CInstCustom* parent, platform::PointF position);

    // Every occurrence (or only the first) of the sought text replaced, case counting.
    std::string R2L_GetString(int32_t passId, int index) override;
};

class CInstStringOverride final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 437;
    CInstStringOverride(CInstCustom* parent, platform::PointF position);

    // The new text written over the text from the position on; what would pass the end is
    // dropped, and a position outside the text leaves it unchanged.
    std::string R2L_GetString(int32_t passId, int index) override;
};
