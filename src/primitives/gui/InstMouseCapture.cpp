/*
 * Takes and releases the mouse on triggers and rewrites the events that arrive in between. A
 * capture has three parts that are set and undone together: the window system's capture, the
 * engine's list and the view reached through input 0. m_capturing changes with them and decides
 * whether L2R_Mouse rewrites an event before passing it to output 0.
 */
#include "primitives/gui/InstMouseCapture.h"

#include "editor/schematic/MouseEventInfo.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>

void AddToEngineCaptures(CInst& component)
{
    CSynth* synth = component.GetSynth();
    if (synth == nullptr)
        return;
    // The latest caller becomes the capturing component even if it is already listed; the search
    // keeps it from being listed twice.
    synth->m_capturingComponent = &component;
    std::vector<CInst*>& captures = synth->m_mouseCaptures;
    if (std::find(captures.begin(), captures.end(), &component) == captures.end())
        captures.push_back(&component);
}

void RemoveFromEngineCaptures(CInst& component)
{
    if (CSynth* synth = component.GetSynth())
        synth->RemoveMouseCapture(&component);
}

CInstMouseCapture::CInstMouseCapture(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

CInstMouseCapture::~CInstMouseCapture()
{
    // The engine's list holds plain pointers, so a destroyed component must leave it.
    if (!IsEngineClosing())
        RemoveFromEngineCaptures(*this);
}

std::string CInstMouseCapture::GetName()
{
    return ComponentText(21622, "Mouse Capture");
}

std::string CInstMouseCapture::GetHelpText()
{
    return ComponentText(21621, "Takes the mouse for what follows and lets it go again.");
}

void CInstMouseCapture::L2R_TriggerId(int32_t passId, int index)
{
    // One exchange both tests and stores the pass, so of two threads bringing the same pass just
    // one gets through, whichever input they trigger.
    if (m_lastTriggerPass.exchange(passId, std::memory_order_relaxed) == passId)
        return;
    if ((index == 1 || index == 2) && m_handOver.Defer(*this, index))
        return;
    CConnectorIn* input = GetInput(0);
    if (index == 1)
    {
        m_capturing = true;
        if (CSynth* synth = GetSynth())
            synth->CaptureMouse();
        AddToEngineCaptures(*this);
        if (input != nullptr)
            input->R2L_SetView(NewPassId());
    }
    else if (index == 2)
    {
        platform::WindowSystem::Get().ReleaseCapture();
        RemoveFromEngineCaptures(*this);
        if (input != nullptr)
            input->R2L_ClearView(NewPassId());
        // Cleared last, so an event arriving from within the calls above would still be rewritten.
        m_capturing = false;
    }
}

void CInstMouseCapture::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int)
{
    if (m_capturing)
    {
        // The kind is changed in the caller's event, not in a copy.
        if (event.m_kind == kMouseCapturedMove)
            event.m_kind = kMouseMove;
        else if (event.m_kind == kMouseCaptureEnded)
            event.m_kind = kMouseLeftUp;
    }
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_Mouse(passId, event);
}
