#pragma once
// Array components that act once per trigger on the array at input 0 and keep the result
// at output 0 until the next trigger: the fixed size (an array of a given length, padded with
// a fill value), the section (a run of elements) and the rotate. Each copies its input aside
// (ArrayCopyAside.h), computes its result outside the audio mutex and puts it in place under it.

#include "engine/GuiThreadHandOver.h"
#include "primitives/flow/InstArrayMember.h"

#include <atomic>

class CInstAllArrayFixedSize final : public CInstStoredArray
{
public:
    static constexpr int16_t kTypeId = 617;
    // Older ids that preset the element type: Float, Int, String.
    static const std::span<const LegacyType> kLegacyTypes;

    CInstAllArrayFixedSize(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Before version 168 the element type comes from the id made under.
    void Load(platform::Archive& archive, int version) override;
    bool IsInputLinked(int index) override;
    // Input 3: the array becomes input 1 copies of the fill value, overwritten from the start
    // by the array of input 0; output 0 fires in every case.
    void L2R_TriggerId(int32_t passId, int index) override;
};

class CInstAllArraySection final : public CInstStoredArray
{
public:
    static constexpr int16_t kTypeId = 628;
    // None: the section has no older ids.
    static const std::span<const LegacyType> kLegacyTypes;

    CInstAllArraySection(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    bool IsInputLinked(int index) override;
    // Input 3: count elements from the start (a negative start counts as 0), or with a
    // negative count the elements before the start.
    void L2R_TriggerId(int32_t passId, int index) override;
};

class CInstAllArrayRotate final : public CInstStoredArray
{
public:
    static constexpr int16_t kTypeId = 629;
    // Older ids that preset the element type: Float.
    static const std::span<const LegacyType> kLegacyTypes;

    CInstAllArrayRotate(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Streams before version 168 hold nothing: the first request computes the result.
    void Load(platform::Archive& archive, int version) override;
    bool IsInputLinked(int index) override;
    // Input 2: a positive shift moves every element that many places towards the end.
    void L2R_TriggerId(int32_t passId, int index) override;

    // Set by a load of an old stream: the first request computes the result and triggers
    // output 0, as a trigger of input 2 does. A paint's request hands that to the GUI thread and
    // answers the array as it stands.
    std::atomic<bool> m_recomputeOnRequest{false};

protected:
    bool AnswersAt(int32_t passId, int index) override;
    void OnPaintRequest() override;

private:
    // The trigger the GUI thread gets for a paint's first request; no connector has its index.
    static constexpr int kRecomputeForPaint = 255;
    std::atomic<bool> m_recomputeHandedOver{false};
    CGuiThreadHandOver m_handOver;
};
