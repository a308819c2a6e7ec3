#pragma once
// The attached game controllers, listed on a trigger: their product names and their instance
// identifier texts, which the joystick component opens.

#include "graph/Inst.h"

class CInstDirectInputJoystickList : public CInst
{
public:
    static constexpr int16_t kTypeId = 1092;

    CInstDirectInputJoystickList(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    uint32_t GetRequiredDllGroups() override;
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // Null for an empty list.
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;

private:
    StringArray m_names;
    StringArray m_guids;
};
