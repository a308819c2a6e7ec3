/*
 * Lets connectors place a panel and report its size. Triggers go in through L2R_TriggerId to the
 * panel position; layout and notified rectangle changes go out through AnnounceSize, after which
 * R2L_GetFloat answers from the current view rectangle, so no size is stored here. The type id
 * kept at construction picks the kind and with it the input numbers that are read.
 */
#include "primitives/gui/InstModuleGuiSupersed.h"

#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/InstCustom.h"
#include "graph/OutputTrigger.h"
#include "primitives/gui/InputValues.h"

CInstModuleGuiSupersed::CInstModuleGuiSupersed(int16_t typeId, CInstCustom* module,
                                               platform::PointF position)
    : CInstModuleGui(typeId, module, position, false), m_createdTypeId(typeId)
{
    if (IsRetiredProperties())
        SetBodySize(20, 8);
    // Registered once the panel answers as its own kind.
    if (module != nullptr)
        module->AddModuleGui(this);
}

bool CInstModuleGuiSupersed::IsPropertiesKind()
{
    return IsRetiredProperties();
}

bool CInstModuleGuiSupersed::LinkedBoolean(int input, bool fallback)
{
    // The fallback counts just when nothing is linked: a linked input that gives false wins over a
    // true fallback.
    return IsInputConnected(*this, input) ? InputBoolean(*this, input, NewPassId()) : fallback;
}

bool CInstModuleGuiSupersed::WantsMouseMoves()
{
    return LinkedBoolean(IsRetiredProperties() ? 3 : 4, GetMouseMoveDefault());
}

bool CInstModuleGuiSupersed::HasBodyBackground()
{
    return IsRetiredProperties() || !LinkedBoolean(3, false);
}

void CInstModuleGuiSupersed::AnnounceSize()
{
    CSynth* synth = GetSynth();
    // Changes before the synth is ready are not announced, but a later read still gets the current
    // size.
    if (synth == nullptr || !synth->m_ready)
        return;
    TriggerOutput(*this, 1, NewPassId());
    TriggerOutput(*this, 2, NewPassId());
}

void CInstModuleGuiSupersed::SetViewRect(const platform::RectF& rect, bool notify)
{
    CInstModuleGui::SetViewRect(rect, notify);
    if (notify)
        AnnounceSize();
}

void CInstModuleGuiSupersed::UpdateLayout()
{
    CInstModuleGui::UpdateLayout();
    AnnounceSize();
}

void CInstModuleGuiSupersed::L2R_TriggerId(int32_t passId, int index)
{
    if ((index == 1 || index == 2) && m_handOver.Defer(*this, index))
        return;
    // Starting from the current position keeps the other axis unchanged when one input triggers.
    platform::PointF position = GetPanelPosition();
    if (index == 1)
        position.X = InputFloat(*this, 1, passId);
    else if (index == 2)
        position.Y = InputFloat(*this, 2, passId);
    else
        return;
    SetPanelPosition(position);
}

float CInstModuleGuiSupersed::R2L_GetFloat(int32_t, int index)
{
    if (index == 1)
        return GetViewRect().Width;
    if (index == 2)
        return GetViewRect().Height;
    return 0;
}
