#pragma once
// Polymorphic one-input components that reduce or reorder an array when asked for their
// output: the length of an array or a string, a sorted copy of an array, the sum of a numeric
// array. Sort and sum compute once per pass id, under the audio mutex, and hand out their own
// result; a trigger passes through them (once per pass for sort and sum).

#include "graph/InstAllBase.h"
#include "graph/RequestCache.h"
#include "primitives/flow/MathsMember.h"

class CInstAllLength final : public CSettledMathsMember<CInstAllLength>
{
public:
    static const MathsMember kMember;
    using CSettledMathsMember::CSettledMathsMember;

    bool CanChangeInputType(int index) override;
    // Bytes of a string, elements of an array; 0 for anything else. Computed at every request.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};

class CInstAllSort final : public CSettledMathsMember<CInstAllSort>
{
public:
    static const MathsMember kMember;
    using CSettledMathsMember::CSettledMathsMember;

    bool CanChangeInputType(int index) override;
    // Ascending: numbers by value (NaN after every number), strings by their bytes.
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    CRequestCache m_cache;
    int32_t m_lastTriggerPassId = -1;

private:
    template <typename A> A* Sorted(int32_t passId, int index, int type);
};

class CInstAllSum final : public CSettledMathsMember<CInstAllSum>
{
public:
    static const MathsMember kMember;
    using CSettledMathsMember::CSettledMathsMember;

    bool CanChangeInputType(int index) override;
    // Float and Int share the pass id and the total: the first request of a pass decides it.
    // Integers wrap in 32 bits.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    int32_t m_lastPassId = -1;
    int32_t m_lastTriggerPassId = -1;
    // The total's bits: a float for the Float request, an integer for the Int one.
    uint32_t m_total = 0;

private:
    // The total's bits of the input's array of type A, added up once per pass id (at each
    // request of a paint).
    template <typename A> uint32_t Total(int32_t passId);
};
