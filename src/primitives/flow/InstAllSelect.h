#pragma once
// Passes its first or its second value input, as the Boolean input 2 says, for any of the
// common data types. The value is refreshed at most once per pass id, on a value request.

#include "primitives/flow/InstAllHeldValue.h"

class CInstAllSelect final : public CInstAllHeldValue
{
public:
    static constexpr int16_t kTypeId = 1057;
    // Older ids, each presetting both value inputs.
    static constexpr LegacyTypeId kLegacyTypeIds[] = {
        {94, {kCtString, kCtString}},
        {101, {kCtFloat, kCtFloat}},
        {293, {kCtInt, kCtInt}},
    };

    CInstAllSelect(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // After the base part, one byte: the last selector state. Format 148 holds the base part
    // of 147.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    bool CanChangeInputType(int index) override;
    const TypeTable& BuildTypeTable() override;
    // Input 0 fires the output while the selector is false, input 1 while it is true, input 2
    // when the selector changed; each with the incoming pass id. The value is not refreshed.
    void L2R_TriggerId(int32_t passId, int index) override;

    int32_t m_lastRefreshPassId = -1;
    bool m_lastSelector = false;

protected:
    // A new pass id reads the selector and takes the value of the input it chooses.
    void PrepareAnswer(int32_t passId) override;
};
