#pragma once
// Holds the value its value input had when its trigger input last fired, for any of the
// common data types, and keeps it in the saved schematic.

#include "primitives/flow/InstAllHeldValue.h"

class CInstAllTSwitch final : public CInstAllHeldValue
{
public:
    static constexpr int16_t kTypeId = 1053;
    // Older ids that preset input 0: 90 Int, 100 Float, 104 String, 129 Area, 496 FloatArray,
    // 497 IntArray, 498 StringArray.
    static constexpr int16_t kLegacyTypeIds[] = {90, 100, 104, 129, 496, 497, 498};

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
