#pragma once
// The array queue and stack: keep an array between triggers and change it one element at a
// time. The queue appends at the end, so element 0 is the oldest and leaves first; the stack
// inserts before element 0, its top. Pop removes element 0, clear empties the array and
// replace makes it a copy of the array at input 4. Output 0 gives element 0, output 1 the
// count and output 2 the array. Every change and every request holds the audio mutex; a
// replacing array is copied aside first (ArrayCopyAside.h).

#include "primitives/flow/InstArrayMember.h"

class CInstArrayLine : public CInstStoredArray
{
public:
    // True for the array input while it has links.
    bool IsInputLinked(int index) override;
    // Output 1: the count; output 0 of an Int line: element 0.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    // Output 2: the text form of the array; output 0 of a String line: element 0.
    std::string R2L_GetString(int32_t passId, int index) override;
    // Pulls the array and the value, then pushes, pops, clears or replaces; fires outputs 0,
    // 1 and 2 after every change. A pop with nothing to remove fires nothing.
    void L2R_TriggerId(int32_t passId, int index) override;

protected:
    CInstArrayLine(int16_t ownId, int16_t createdAs, CInstCustom* parent, platform::PointF position,
                   std::span<const LegacyType> legacy, bool pushAtFront);
    int ArrayOutput() const override;

private:
    // Element 0 when the line holds elements of type E; E() otherwise.
    template <typename E> E Front();
    // Whether a trigger other than the replace changed the array (or the clear ran).
    template <typename A> bool Change(int index, typename A::value_type value);

    bool m_pushAtFront;
    // A paint's answers of the count and the front, by kind.
    CPaintKept<int32_t> m_paintedCount;
    CPaintKept<int32_t> m_paintedInt;
    CPaintKept<float> m_paintedFloat;
    CPaintKept<platform::PointF> m_paintedPoint;
    CPaintKept<std::string> m_paintedString;
};

class CInstAllArrayQueue final : public CInstArrayLine
{
public:
    static constexpr int16_t kTypeId = 620;
    // Older ids that preset the element type: Float, Int, String.
    static const std::span<const LegacyType> kLegacyTypes;

    CInstAllArrayQueue(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // The elements in file order; before version 168 the type comes from the id made under.
    void Load(platform::Archive& archive, int version) override;
};

class CInstAllArrayStack final : public CInstArrayLine
{
public:
    static constexpr int16_t kTypeId = 627;
    // Older ids that preset the element type: Float, Int, String.
    static const std::span<const LegacyType> kLegacyTypes;

    CInstAllArrayStack(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Streams before version 168 list the top last, and a Float stack before 110 holds no
    // elements.
    void Load(platform::Archive& archive, int version) override;
};
