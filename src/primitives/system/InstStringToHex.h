#pragma once
// Texts as numbers: every byte in hexadecimal, binary digits in hexadecimal, and the code of
// the first byte.

#include "primitives/system/InstStringBase.h"

class CInstStringToHex final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 592;
    CInstStringToHex(CInstCustom* parent, platform::PointF position);

    // Two upper-case hexadecimal digits per byte, all joined.
    std::string R2L_GetString(int32_t passId, int index) override;
};

class CInstStringBinaryToHex final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 1000;
    CInstStringBinaryToHex(CInstCustom* parent, platform::PointF position);

    // Groups of eight binary digits from the right, each written as two hexadecimal digits.
    std::string R2L_GetString(int32_t passId, int index) override;
};

class CInstStringToAscii final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 432;
    CInstStringToAscii(CInstCustom* parent, platform::PointF position);

    // The first byte, 0 to 255; 0 for an empty text.
    int32_t R2L_GetInt(int32_t passId, int index) override;
};
