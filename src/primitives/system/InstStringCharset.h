#pragma once
// Character sets and special characters: a text converted between two named character sets,
// and line feed, carriage return or tab chosen by number.

#include "primitives/system/InstStringBase.h"

class CInstStringCharset final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 685;
    CInstStringCharset(CInstCustom* parent, platform::PointF position);

    // The text converted from the source to the target character set; empty for an empty
    // text, equal character sets, or a character set this system cannot convert.
    std::string R2L_GetString(int32_t passId, int index) override;
};

class CInstStringSpecialCharacters final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 249;
    CInstStringSpecialCharacters(CInstCustom* parent, platform::PointF position);

    // 1 line feed, 2 carriage return, 3 tab, anything else carriage return and line feed.
    std::string R2L_GetString(int32_t passId, int index) override;
};

// The code page of a character set input: its trimmed name looked up in the table of code
// page names, else read as a decimal number; 0 for an empty name.
int CodePageOfCharsetInput(const std::string& name);
