#pragma once
// Fires its trigger output when the editor puts it into the schematic by an edit (a paste or
// duplicate, a new module made from a selection, a deletion undone): the edit's UpdateAll
// reaches it. It does not take part in the after-load updates, so loading does not fire it.

#include "graph/Inst.h"

#include <string>

constexpr int16_t kTypeIdAfterDuplicate = 551;

class CInstAfterDuplicate : public CInst
{
public:
    CInstAfterDuplicate(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    bool IsInputLinked(int index) override;
    void UpdateOutputs() override;
};
