/*
 * Passes the host's transport state on to the component graph. A change only sets m_changed; the
 * next Tick takes that mark and fires the Boolean output, whose readers get the state from the
 * engine settings at that moment through R2L_GetBoolean. Two changes between ticks therefore give
 * one trigger with the latest state. Tick also notes the time of a stop, which FireTrigger uses to
 * hold back the Trigger output.
 */
#include "engine/InstIsPlayingBool.h"

#include "engine/ComponentConnectors.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "platform/StringTable.h"
#include "platform/sys/GuiThread.h"
#include "registry/ConnectorTypes.h"

namespace
{

constexpr unsigned kIsPlayingNameTextId = 22886;
constexpr unsigned kIsPlayingHelpTextId = 22887;

// Milliseconds of the GUI loop's clock, which tests drive.
uint32_t GetTickCount()
{
    return platform::GuiThread::Get().GetMilliseconds();
}

} // namespace

// The connector types are listed in the order of kBooleanOutput, kValueOutput and kTriggerOutput,
// which index them.
CInstIsPlayingBool::CInstIsPlayingBool(int16_t typeCode, CInstCustom* parent,
                                       platform::PointF position)
    : CInstTicker10(typeCode, parent, position)
{
    // The descriptor names no connectors.
    if (m_outputs.empty())
        AddComponentConnectors(*this, {}, {kCtBoolean, kCtValue, kCtTrigger});
    if (CSynth* engine = CInst::GetSynth())
        engine->m_settings->AddPlayingComponent(this);
}

CInstIsPlayingBool::~CInstIsPlayingBool()
{
    if (CSynth* engine = CInst::GetSynth())
        engine->m_settings->RemovePlayingComponent(this);
}

std::string CInstIsPlayingBool::GetName()
{
    return platform::LoadResourceString(kIsPlayingNameTextId);
}

std::string CInstIsPlayingBool::GetHelpText()
{
    return platform::LoadResourceString(kIsPlayingHelpTextId);
}

void CInstIsPlayingBool::OnAttach()
{
    CSynth* engine = CInst::GetSynth();
    if (!engine)
        return;
    engine->m_settings->AddPlayingComponent(this);
    CInstTicker10::OnAttach();
}

void CInstIsPlayingBool::OnDetach()
{
    if (CSynth* engine = CInst::GetSynth())
        engine->m_settings->RemovePlayingComponent(this);
    CInstTicker10::OnDetach();
}

bool CInstIsPlayingBool::R2L_GetBoolean(int32_t, int)
{
    CSynth* engine = CInst::GetSynth();
    return engine && engine->m_settings->IsPlaying();
}

void CInstIsPlayingBool::Tick()
{
    CSynth* engine = CInst::GetSynth();
    // Cleared before the trigger, so that a change during it is not lost.
    if (!engine || !m_changed.exchange(false, std::memory_order_acquire))
        return;
    if (CConnectorOut* output = GetOutput(kBooleanOutput))
        output->L2R_TriggerId(NewPassId());
    // The state is read again after the trigger, so the noted time is that of this tick, not of
    // the stop itself.
    if (!engine->m_settings->IsPlaying())
        m_stopTick.store(GetTickCount(), std::memory_order_relaxed);
}

// An elapsed time of exactly 100 ms is still held back and 101 ms fires. With a stop at 0xFFFFFFF0
// and a count now of 0x10, the unsigned difference is 32 ms, so the trigger is held back.
void CInstIsPlayingBool::FireTrigger()
{
    if (!CInst::GetSynth())
        return;
    // Elapsed time, so that the guard holds across the wrap of the 32-bit count.
    if (GetTickCount() - m_stopTick.load(std::memory_order_relaxed) <= kStopGuardMilliseconds)
        return;
    if (CConnectorOut* output = GetOutput(kTriggerOutput))
        output->L2R_TriggerId(NewPassId());
}
