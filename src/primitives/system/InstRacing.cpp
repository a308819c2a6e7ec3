/*
 * Input 0 starts and stops a thread that turns telemetry into text. The thread hands each text
 * over as a sync event, and OnSyncEvent stores it and triggers the outputs, so the thread itself
 * touches neither m_telemetry nor m_receiving. A lost connection comes back as an event too,
 * because a thread cannot join itself: StopPolling does the join when that event is handled.
 */
#include "primitives/system/InstRacing.h"

#include "graph/OutputTrigger.h"
#include "platform/sys/NativeThread.h"
#include "platform/sys/StopSignal.h"
#include "primitives/gui/InputValues.h"
#include "primitives/system/RacingTelemetry.h"
#include "primitives/system/SyncEvent.h"

#include <string>
#include <vector>

namespace
{

constexpr int kRacingInOn = 0;
constexpr int kRacingOutReceiving = 0;
constexpr int kRacingOutTelemetry = 1;

constexpr std::chrono::milliseconds kPollTimeout{16};

} // namespace

CInstRacing::CInstRacing(CInstCustom* parent, platform::PointF position)
    : CInstSync(kTypeId, parent, position)
{
}

CInstRacing::~CInstRacing()
{
    // Destroying a std::thread that is still joinable ends the process, so the join must come
    // before the members go.
    StopPolling(false);
}

std::string CInstRacing::GetName()
{
    return "iRacing";
}

std::string CInstRacing::GetHelpText()
{
    return "Allows you to collect live data from an iRacing Simulator";
}

void CInstRacing::OnDetach()
{
    CInstSync::OnDetach();
    StopPolling();
}

bool CInstRacing::IsInputLinked(int)
{
    return false;
}

void CInstRacing::L2R_TriggerId(int32_t passId, int index)
{
    if (index != kRacingInOn)
        return;
    bool on = InputBoolean(*this, kRacingInOn, passId);
    // m_receiving stays false until the first reading arrives. A repeated true in that time
    // reaches StartPolling, which refuses it because the thread is joinable.
    if (on && !m_receiving)
        StartPolling();
    // Off stops a thread that has not yet received anything too.
    else if (!on && IsPolling())
        StopPolling();
}

bool CInstRacing::R2L_GetBoolean(int32_t, int index)
{
    return index == kRacingOutReceiving && m_receiving;
}

std::string CInstRacing::R2L_GetString(int32_t, int index)
{
    return index == kRacingOutTelemetry ? m_telemetry : std::string();
}

void CInstRacing::OnSyncEvent(SyncEvent& event)
{
    if (event.m_id == kEventTelemetry)
    {
        // A reading that was on its way when the polling stopped is dropped.
        std::string* text = event.GetString();
        if (text == nullptr || !IsPolling())
            return;
        if (!m_receiving)
        {
            // Set before the trigger, so that a reader of output 0 sees true. The new text is
            // stored after it, so output 1 still answers the previous text during this trigger.
            m_receiving = true;
            TriggerOutput(*this, kRacingOutReceiving, NewPassId());
        }
        m_telemetry = std::move(*text);
        TriggerOutput(*this, kRacingOutTelemetry, NewPassId());
    }
    else if (event.m_id == kEventDisconnected)
        StopPolling();
}

bool CInstRacing::IsPolling() const
{
    std::lock_guard lock(m_mutex);
    return m_thread.joinable();
}

void CInstRacing::StartPolling()
{
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable())
        return;
    // The signal must exist before the thread starts, since PollingThread dereferences m_stop at
    // once.
    m_stop = std::make_unique<platform::StopSignal>();
    m_thread = platform::StartNamedThread("vlm-racing", [this] { PollingThread(); });
}

void CInstRacing::StopPolling(bool trigger)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_thread.joinable())
        {
            m_stop->Set();
            m_thread.join();
        }
        m_stop.reset();
    }
    // The lock is released by now: a component reached by the trigger may set input 0 again, and
    // IsPolling would then lock the same non-recursive mutex.
    if (m_receiving)
    {
        m_receiving = false;
        if (trigger)
            TriggerOutput(*this, kRacingOutReceiving, NewPassId());
    }
}

// Touches only its own locals and the stop signal, which lives until it has been joined.
void CInstRacing::PollingThread()
{
    CRacingTelemetry telemetry;
    std::vector<uint8_t> buffer;
    std::string text;
    const platform::StopSignal& stop = *m_stop;
    while (!stop.IsSet())
    {
        // False can also mean that a wait passed without a reading; while the simulator stays
        // connected the loop goes on. After a stop no event is posted, as StopPolling is already
        // waiting for the join.
        if (ReadTelemetry(telemetry, kPollTimeout, buffer, text, stop))
            PostSyncEvent(std::make_unique<SyncEventString>(text, kEventTelemetry));
        else if (!stop.IsSet() && !telemetry.IsConnected())
        {
            telemetry.Shutdown();
            PostSyncEvent(std::make_unique<SyncEventBool>(false, kEventDisconnected));
            return;
        }
    }
    telemetry.Shutdown();
}
