#pragma once
// The array history: the last n values pushed, newest first. Input 0 sets the length n (the
// buffer grows with zero elements or drops its oldest), input 2 pushes the value of input 1 and
// drops the oldest, and input 3 asks for the values oldest first, answered from a reversed copy
// made on first need. Every change holds the audio mutex.

#include "primitives/flow/InstArrayMember.h"

class CInstAllArrayHistory final : public CInstStoredArray
{
public:
    static constexpr int16_t kTypeId = 619;
    // Older ids that preset the element type: Float, Int, String.
    static const std::span<const LegacyType> kLegacyTypes;

    CInstAllArrayHistory(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // The buffer in file order; before version 168 the type comes from the id made under.
    void Load(platform::Archive& archive, int version) override;
    // True for the length and the oldest-first inputs while they have links.
    bool IsInputLinked(int index) override;
    // Output 0: the buffer, or its reversed copy while input 3 is true.
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    // The text form of what the array request gives.
    std::string R2L_GetString(int32_t passId, int index) override;
    // A length beyond the element cap changes nothing and fires nothing; a push still works
    // on a buffer made before.
    void L2R_TriggerId(int32_t passId, int index) override;

protected:
    void FreeArray() override;

private:
    // What output 0 gives, under the audio mutex: the buffer, or its reversed copy (made here)
    // while input 3 is true.
    template <typename A> A* Live(int32_t passId, int index);
    // The calling thread's answer of it (CInstStoredArray::ArrayAnswer).
    template <typename A> A* Answer(int32_t passId, int index);
    // Whether the trigger changed the buffer or must be answered by output 0.
    template <typename A> bool Change(int index, int64_t length, typename A::value_type value);

    // The buffer oldest first; a cache freed whenever the buffer changes.
    CArrayValue m_reversed;
};
