#include "engine/GuiThreadHandOver.h"

#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "graph/Inst.h"
#include "platform/AudioThread.h"
#include "platform/sys/GuiThread.h"

#include <limits>

bool HoldsGuiThreadState()
{
    // The audio thread asks the GUI thread's state nothing: it only marks. The GUI thread, and
    // any holder of the GUI lock, runs apart from the GUI thread's other work, as that work
    // itself.
    platform::GuiThread& gui = platform::GuiThread::Get();
    return !platform::IsAudioThread() &&
           (gui.GetGuiMutex().IsHeldByThisThread() || gui.IsGuiThread());
}

// Delivers a component's marked triggers on the GUI thread, in a pass of its own.
class CTimedEventHandOver : public CTimedEventBase
{
public:
    CTimedEventHandOver(CInst* component, double time, CGuiThreadHandOver& handOver)
        : CTimedEventBase(component, time), m_handOver(handOver)
    {
    }
    std::string GetKindName() const override { return "HandOver"; }
    void Execute() override { m_handOver.Deliver(*m_target); }

private:
    CGuiThreadHandOver& m_handOver;
};

bool CGuiThreadHandOver::Defer(CInst& component, int index)
{
    CSynth* engine = component.GetSynth();
    if (engine == nullptr || HoldsGuiThreadState() || index < 0 || index >= 32)
        return false;
    // The mark carries no data: the inputs are read when the trigger is delivered.
    const uint32_t before = m_marked.fetch_or(1u << index, std::memory_order_relaxed);
    // Due at the GUI thread's next pass, whether the engine's clock moves or not (no block, a
    // stopped host).
    if (before == 0)
        engine->ScheduleGuiEvent(
            new CTimedEventHandOver(&component, -std::numeric_limits<double>::infinity(), *this));
    return true;
}

void CGuiThreadHandOver::Deliver(CInst& component)
{
    uint32_t inputs = m_marked.exchange(0, std::memory_order_relaxed);
    for (int input = 0; inputs != 0; ++input, inputs >>= 1)
        if ((inputs & 1u) != 0)
            component.L2R_TriggerId(component.NewPassId(), input);
}
