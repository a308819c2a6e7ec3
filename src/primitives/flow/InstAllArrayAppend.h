#pragma once
// Joins two arrays of one type: the elements of input 0, then those of input 1. It computes
// when a trigger passes through it, and on a request during a later trigger propagation; a
// request at any other time gets the last result. Each computation reads the inputs under the
// audio mutex, a piece at a time, and puts the result in place under it.

#include "graph/InstAllBase.h"
#include "primitives/flow/ArrayValue.h"
#include "primitives/flow/MathsMember.h"

class CInstAllArrayAppend final : public CSettledMathsMember<CInstAllArrayAppend>
{
public:
    static const MathsMember kMember;
    using CSettledMathsMember::CSettledMathsMember;

    bool CanChangeInputType(int index) override;
    bool CanChangeOutputType(int index) override;
    // Each answers only while output 0 has its type.
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    // Once per pass id: computes, then fires output 0 with a renewed pass id.
    void L2R_TriggerId(int32_t passId, int index) override;

    // The kind is the result's: 0 none, 1 Float, 2 Int, 3 String, 4 Point elements.
    CArrayValue m_result;
    int32_t m_triggerPassId = -1;
    int32_t m_requestPassId = -1;

private:
    // Input 0's element type; Template without an array type.
    int ElementType();
    // Joins the inputs' arrays of input 0's array type into the result; frees it for any other
    // type. A join beyond the cap, or one that memory cannot meet, keeps the last result.
    void Recompute(int32_t passId);
    // The join of one array type, made aside (ArrayCopyAside.h) and put in place with a swap;
    // the array held before is freed once the audio mutex is released.
    template <typename A> void Join(int32_t passId, int elementType, CArrayValue::Holder& released);
    // The calling thread's answer of the result (ThreadArrayAnswer).
    template <typename A> A* Answer(int32_t passId, int index, int type);

    CThreadAnswers<CArrayValue> m_answers;
};
