#pragma once
// Searching: the position of a text in a text, and the index of a text in a string array,
// from the start or from the end, with or without matching case.

#include "primitives/system/InstStringBase.h"

class CInstStringFind final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 435;
    CInstStringFind(CInstCustom* parent, platform::PointF position);

    // The byte position of the sought text; -1 when absent or when the sought text is empty.
    int32_t R2L_GetInt(int32_t passId, int index) override;
};

class CInstStringArrayFind final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 493;
    CInstStringArrayFind(CInstCustom* parent, platform::PointF position);

    // The index of the element equal to the sought text; -1 when none or without an array.
    int32_t R2L_GetInt(int32_t passId, int index) override;
};
