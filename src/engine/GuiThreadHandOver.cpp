#include "engine/GuiThreadHandOver.h"

#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "graph/Inst.h"
#include "platform/AudioThread.h"
#include "platform/Log.h"
#include "platform/sys/GuiThread.h"

#include <cstdint>
#include <limits>

bool HoldsGuiThreadState()
{
    // The audio thread asks the GUI thread's state nothing: it only hands over. The GUI thread, and
    // any holder of the GUI lock, runs apart from the GUI thread's other work, as that work
    // itself.
    platform::GuiThread& gui = platform::GuiThread::Get();
    return !platform::IsAudioThread() &&
           (gui.GetGuiMutex().IsHeldByThisThread() || gui.IsGuiThread());
}

// Delivers a component's waiting triggers on the GUI thread, in a pass of its own.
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
    if (component.GetSynth() == nullptr || index < 0 || index > UINT8_MAX)
        return false;
    if (HoldsGuiThreadState())
    {
        // The triggers of other threads came first. Only the holder of the GUI lock reads the
        // queue, as the event does: the GUI thread between its passes leaves them to the event.
        if (platform::GuiThread::Get().GetGuiMutex().IsHeldByThisThread() && !m_delivering &&
            m_waiting.load(std::memory_order_acquire) != 0)
            DeliverWaiting(component);
        return false;
    }
    HandOver(component, index);
    return true;
}

bool CGuiThreadHandOver::HandOver(CInst& component, int index)
{
    if (component.GetSynth() == nullptr || index < 0 || index > UINT8_MAX)
        return false;
    // The trigger carries no data: the inputs are read when it is delivered.
    if (!m_inputs.Push(uint8_t(index)))
    {
        m_refused.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // Counted once it can be read, so the delivery that counts it off has read it.
    if (m_waiting.fetch_add(1, std::memory_order_acq_rel) == 0)
        ScheduleDelivery(component);
    return true;
}

void CGuiThreadHandOver::ScheduleDelivery(CInst& component)
{
    CSynth* engine = component.GetSynth();
    // Due at the GUI thread's next pass, whether the engine's clock moves or not (no block, a
    // stopped host).
    if (engine != nullptr && !m_eventQueued.exchange(true, std::memory_order_acq_rel))
        engine->ScheduleGuiEvent(
            new CTimedEventHandOver(&component, -std::numeric_limits<double>::infinity(), *this));
}

void CGuiThreadHandOver::Deliver(CInst& component)
{
    m_eventQueued.store(false, std::memory_order_release);
    DeliverWaiting(component);
}

void CGuiThreadHandOver::DeliverWaiting(CInst& component)
{
    uint32_t delivered = 0;
    {
        struct Delivering
        {
            explicit Delivering(bool& flag) : m_flag(flag) { m_flag = true; }
            ~Delivering() { m_flag = false; }
            bool& m_flag;
        } delivering(m_delivering);
        uint8_t input = 0;
        while (delivered < kRoom && m_inputs.Pop(input))
        {
            ++delivered;
            component.L2R_TriggerId(component.NewPassId(), input);
        }
    }
    if (const uint32_t refused = m_refused.exchange(0, std::memory_order_relaxed))
        platform::LogF(
            "%u triggers of other threads were refused: %u waited for the GUI thread already",
            refused, kRoom);
    // Those counted since: the next event's.
    if (m_waiting.fetch_sub(delivered, std::memory_order_acq_rel) != delivered)
        ScheduleDelivery(component);
}
