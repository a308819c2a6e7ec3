#pragma once
// Numbers as texts and hexadecimal texts as numbers, bytes and binary digits. Each answers
// from its input read with the request's pass id and passes a trigger on once per pass id.

#include "primitives/system/InstStringBase.h"

class CInstAsciiToString final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 431;
    CInstAsciiToString(CInstCustom* parent, platform::PointF position);

    // One character, the low byte of the integer (0 gives a text of one zero byte).
    std::string R2L_GetString(int32_t passId, int index) override;
};

class CInstIntToHex final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 510;
    CInstIntToHex(CInstCustom* parent, platform::PointF position);

    // Upper-case hexadecimal of the 32-bit value, a "0" in front of an odd number of digits.
    std::string R2L_GetString(int32_t passId, int index) override;
};

class CInstHexToInt final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 511;
    CInstHexToInt(CInstCustom* parent, platform::PointF position);

    // The hexadecimal number the text begins with (white space, a sign and "0x" allowed);
    // 0 without digits.
    int32_t R2L_GetInt(int32_t passId, int index) override;
};

class CInstHexToString final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 593;
    CInstHexToString(CInstCustom* parent, platform::PointF position);

    // One byte per pair of characters; an odd last character is ignored, and a pair without a
    // hexadecimal number repeats the byte before it (0 for the first).
    std::string R2L_GetString(int32_t passId, int index) override;
};

class CInstHexToBinary final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 1001;
    CInstHexToBinary(CInstCustom* parent, platform::PointF position);

    // Eight binary digits per pair of characters, most significant first; a pair without a
    // hexadecimal number gives "00000000".
    std::string R2L_GetString(int32_t passId, int index) override;
};

// The number a text begins with as the C library's "%X" conversion reads it, truncated to
// 32 bits; false when it holds no hexadecimal digits.
bool ScanHexNumber(const std::string& text, uint32_t& value);

// Calls onPair(read, value) for each whole pair of characters with the number ScanHexNumber
// reads from it, or with false and 0 where the pair holds none.
template <typename OnPair> void ForEachHexPair(const std::string& text, OnPair onPair)
{
    for (size_t pair = 0; pair + 1 < text.size(); pair += 2)
    {
        uint32_t value = 0;
        bool read = ScanHexNumber(text.substr(pair, 2), value);
        onPair(read, static_cast<uint8_t>(value));
    }
}
