#pragma once
// Amplitude to decibels and back, for a float or each element of a float array. They answer
// their pulls themselves: an array result is built once per pass id for each requesting thread,
// under the audio mutex (a paint builds into a result of its own).

#include "graph/InstAllBase.h"
#include "graph/RequestCache.h"
#include "primitives/flow/MathsMember.h"

class CInstAllDecibelConversion : public CInstAllBase
{
public:
    using CInstAllBase::CInstAllBase;

    bool CanChangeOutputType(int index) override;
    bool CanChangeInputType(int index) override;
    // Each answers only while output 0 has its type.
    float R2L_GetFloat(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    // Fires output 0 with the same pass id, every time.
    void L2R_TriggerId(int32_t passId, int index) override;

    virtual float Convert(float value) = 0;

    // The array results, by requesting thread.
    CRequestCache m_cache;
};

// 20 log10(x): 0 gives -infinity and a negative value NaN.
class CInstAllToDecibel final : public CMathsMember<CInstAllToDecibel, CInstAllDecibelConversion>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float Convert(float value) override;
};

// 10^(x / 20).
class CInstAllFromDecibel final
    : public CMathsMember<CInstAllFromDecibel, CInstAllDecibelConversion>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float Convert(float value) override;
};
