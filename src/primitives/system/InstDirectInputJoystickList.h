#pragma once
// The attached game controllers, listed on a trigger: their product names and their instance
// identifier texts, which the joystick component opens. The controllers are listed after the
// pass that triggered, and the lists go in place and the outputs fire in a later pass.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <array>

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
    struct Lists
    {
        StringArray names;
        StringArray guids;
    };

    // Put in place by a pass; other threads, paints too, are answered copies of their own.
    StringArray m_names;
    StringArray m_guids;
    std::array<CThreadAnswers<StringArray>, 2> m_answers;
    CGuiThreadHandOver m_handOver;
    COutsidePassWork<bool, Lists> m_listing;
};
