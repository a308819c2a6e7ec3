#pragma once
// Passes a trigger on only when the value at its input differs from the value it saw last,
// for any of the common data types. The value it keeps is saved, so a reloaded component
// compares new values against the one it had.

#include "primitives/flow/InstAllHeldValue.h"

class CInstAllChanged final : public CInstAllHeldValue
{
public:
    static constexpr int16_t kTypeId = 1058;

    CInstAllChanged(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Formats 148 and 149 hold the older base part; from 132 the value follows it.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    bool CanChangeInputType(int index) override;
    // A changed value renews the pass id and triggers the output; no once-per-pass guard.
    void L2R_TriggerId(int32_t passId, int index) override;
    const TypeTable& BuildTypeTable() override;
    // Takes the value of the new type without firing.
    void OnTypesChanged(int32_t passId) override;

    // Matches the cell to the input's type (a new kind counts as a change), reads the input
    // and keeps its value; true when it differs from the kept one.
    bool TestChange(int32_t passId);
};
