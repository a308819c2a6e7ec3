#pragma once
// Holds the value its value input had when its trigger input last fired, for any of the
// common data types, and keeps it in the saved schematic.

#include "primitives/flow/InstAllHeldValue.h"

class CInstAllTSwitch final : public CInstAllHeldValue
{
public:
    static constexpr int16_t kTypeId = 1053;
    // Older ids, each presetting input 0.
    static constexpr LegacyTypeId kLegacyTypeIds[] = {
        {90, {kCtInt, 0}},          {100, {kCtFloat, 0}},      {104, {kCtString, 0}},
        {129, {kCtArea, 0}},        {496, {kCtFloatArray, 0}}, {497, {kCtIntArray, 0}},
        {498, {kCtStringArray, 0}},
    };

    CInstAllTSwitch(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // After the base part, the held value in the layout of input 0's type. Formats 148 to 150
    // hold the base part of 147; an area is held from format 128 on.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    bool CanChangeInputType(int index) override;
    const TypeTable& BuildTypeTable() override;
    // Input 1 takes the value of input 0 and fires the output with a renewed pass id, whether
    // or not the value changed; input 0 does nothing.
    void L2R_TriggerId(int32_t passId, int index) override;
    // Takes input 0's value again and passes it on, as a trigger of input 1 does.
    void Reevaluate(int32_t passId);
};
