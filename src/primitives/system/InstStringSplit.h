#pragma once
// Cutting texts and string arrays: a text split after n bytes, a sub-string, and a string
// array split after n elements.

#include "graph/RequestLock.h"
#include "primitives/system/InstStringBase.h"

class CInstStringSplit final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 436;
    CInstStringSplit(CInstCustom* parent, platform::PointF position);

    // Output 0: the left n bytes; output 1: the rest.
    std::string R2L_GetString(int32_t passId, int index) override;
};

class CInstStringSubStr final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 433;
    CInstStringSubStr(CInstCustom* parent, platform::PointF position);

    // count bytes from start, to the end at most; empty for a start outside the text or a
    // negative count.
    std::string R2L_GetString(int32_t passId, int index) override;
};

class CInstStringArraySplit final : public CInstStringBase
{
public:
    static constexpr int16_t kTypeId = 494;
    CInstStringArraySplit(CInstCustom* parent, platform::PointF position);

    // Output 0: the first n elements (null without an array); output 1: the rest. The answer
    // is built anew for every request and kept for the requesting thread until its next
    // request.
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;

private:
    CThreadAnswers<StringArray> m_first;
    CThreadAnswers<StringArray> m_rest;
};

// The bytes of text from position for count bytes (to the end at most); empty for a position
// outside the text or a negative count.
std::string SubText(const std::string& text, int32_t position, int32_t count);
