#pragma once
// Taking the mouse for a component behind a view: a trigger at input 1 captures it (the
// links to the view hold the capture), a trigger at input 2 releases it. While capturing,
// captured moves and releases pass on as ordinary ones, so what follows sees them wherever
// the mouse goes.

#include "engine/GuiThreadHandOver.h"
#include "graph/Inst.h"

#include <atomic>

// The engine's list of components holding the mouse capture, whose views the engine clears
// when the left button is released; nothing without an engine.
void AddToEngineCaptures(CInst& component);
void RemoveFromEngineCaptures(CInst& component);

class CInstMouseCapture final : public CInst
{
public:
    static constexpr int16_t kTypeId = 426;
    CInstMouseCapture(CInstCustom* parent, platform::PointF position);
    ~CInstMouseCapture() override;
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;

    bool m_capturing = false;

private:
    // Triggers of every thread meet here; a second one of the same pass is dropped.
    std::atomic<int32_t> m_lastTriggerPass{0};
    // The capture, the engine's list and the views are the GUI thread's: a trigger of another
    // thread reaches them there.
    CGuiThreadHandOver m_handOver;
};
