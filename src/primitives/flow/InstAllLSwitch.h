#pragma once
// Passes the value of whichever of its two inputs was triggered last, for any of the common
// data types, and remembers which one across saving.

#include "primitives/flow/InstAllHeldValue.h"

class CInstAllLSwitch final : public CInstAllHeldValue
{
public:
    static constexpr int16_t kTypeId = 1054;
    // Older ids, each presetting input 0.
    static constexpr LegacyTypeId kLegacyTypeIds[] = {
        {93, {kCtInt, 0}},           {97, {kCtFloat, 0}},       {125, {kCtString, 0}},
        {404, {kCtColour, 0}},       {450, {kCtFloatArray, 0}}, {1016, {kCtIntArray, 0}},
        {1017, {kCtStringArray, 0}},
    };

    CInstAllLSwitch(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // After the base part, one byte: the last input index.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    bool CanChangeInputType(int index) override;
    const TypeTable& BuildTypeTable() override;
    // A trigger takes the value of its input and fires the output with a renewed pass id.
    // Dropped: a repeat of the last pass id on the last input, and, outside the high
    // trigger-limit mode, a trigger that comes back through a loop while the output fires.
    void L2R_TriggerId(int32_t passId, int index) override;

    int32_t m_lastTriggerPassId = -1;
    uint8_t m_lastInput = 0;
    uint8_t m_reentry = 0;

protected:
    // With nothing held, takes the value of the last input with the request's pass id.
    void PrepareAnswer(int32_t passId) override;
};
