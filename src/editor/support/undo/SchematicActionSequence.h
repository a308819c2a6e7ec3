#pragma once
// Several schematic edits that make one undo step: each phase runs them in order, and an undo
// runs them in reverse, so that an edit that names connectors or items by index finds the
// state it left behind.

#include "editor/support/undo/Action.h"

#include <memory>
#include <vector>

class CSchematicActionSequence : public CSchematicAction
{
public:
    CSchematicActionSequence(CSchematicCanvas* canvas,
                             std::vector<std::unique_ptr<CSchematicAction>> steps);

    // The name of the first step.
    std::string GetName() override;
    void Dispatch(int type, int phase) override;
    // The sequence of the steps' counterparts; none when no step has one.
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void SetFlags(uint8_t flags) override;
    bool AppliesToCopies() override;
    bool UsesSelectedModule() override;
    // The steps run themselves through Dispatch.
    void Do() override {}
    void Undo() override {}
    void Redo() override {}

private:
    std::vector<std::unique_ptr<CSchematicAction>> m_steps;
};
