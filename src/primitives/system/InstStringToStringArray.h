#pragma once
// Conversions between texts and string arrays: a text into one-byte elements or into parts
// at a separator or of a chunk length, and the elements of an array joined into one text. An
// array is built for each request and kept for the requesting thread until its next request.

#include "graph/RequestLock.h"
#include "primitives/system/InstStringBase.h"

class CInstStringToStringArray final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 438;
    CInstStringToStringArray(CInstCustom* parent, platform::PointF position);

    // One element per byte, built anew for every request.
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;

private:
    CThreadAnswers<StringArray> m_arrays;
};

class CInstStringToStringArray2 final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 572;
    CInstStringToStringArray2(CInstCustom* parent, platform::PointF position);

    // The trimmed parts between separators, each cut into chunks when a chunk length is
    // given; without a separator the text in chunks, or whole.
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;

private:
    CThreadAnswers<StringArray> m_arrays;
};

class CInstStringArrayToString final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 441;
    CInstStringArrayToString(CInstCustom* parent, platform::PointF position);

    // The elements joined with nothing between them.
    std::string R2L_GetString(int32_t passId, int index) override;
};

class CInstStringArrayToString2 final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 573;
    CInstStringArrayToString2(CInstCustom* parent, platform::PointF position);

    // The non-empty elements joined with the separator between them.
    std::string R2L_GetString(int32_t passId, int index) override;
};
