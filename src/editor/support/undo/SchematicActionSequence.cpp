/*
 * Forwards the single-action interface to a list of owned edits, so one Dispatch call takes all of
 * them through one phase. Questions that need a single answer go to the first step, flags go to
 * every step, and a counterpart is assembled from the steps' own counterparts. The steps are
 * called without a null test, so the list must hold no null pointers.
 */
#include "editor/support/undo/SchematicActionSequence.h"

CSchematicActionSequence::CSchematicActionSequence(
    CSchematicCanvas* canvas, std::vector<std::unique_ptr<CSchematicAction>> steps)
    : CSchematicAction(canvas), m_steps(std::move(steps))
{
}

std::string CSchematicActionSequence::GetName()
{
    return m_steps.empty() ? std::string() : m_steps.front()->GetName();
}

void CSchematicActionSequence::Dispatch(int type, int phase)
{
    // With steps A, B, C an undo phase visits C, B, A; other types visit A, B, C.
    if (type == kActionUndo)
        for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
            (*step)->Dispatch(type, phase);
    else
        for (const std::unique_ptr<CSchematicAction>& step : m_steps)
            step->Dispatch(type, phase);
    // Only phase 0 changes the applied state; other phases leave it as it is.
    if (phase == 0)
        m_applied = type != kActionUndo;
}

std::unique_ptr<CSchematicAction>
CSchematicActionSequence::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    std::vector<std::unique_ptr<CSchematicAction>> counterparts;
    for (const std::unique_ptr<CSchematicAction>& step : m_steps)
        if (std::unique_ptr<CSchematicAction> counterpart = step->MakeCounterpart(source, target))
        {
            // A step marked invalid stays so in the counterpart; a step without a counterpart is
            // left out.
            counterpart->SetInvalid(step->IsInvalid());
            counterparts.push_back(std::move(counterpart));
        }
    if (counterparts.empty())
        return nullptr;
    return std::make_unique<CSchematicActionSequence>(m_canvas, std::move(counterparts));
}

void CSchematicActionSequence::SetFlags(uint8_t flags)
{
    CSchematicAction::SetFlags(flags);
    for (const std::unique_ptr<CSchematicAction>& step : m_steps)
        step->SetFlags(flags);
}

bool CSchematicActionSequence::AppliesToCopies()
{
    return !m_steps.empty() && m_steps.front()->AppliesToCopies();
}

bool CSchematicActionSequence::UsesSelectedModule()
{
    return !m_steps.empty() && m_steps.front()->UsesSelectedModule();
}
