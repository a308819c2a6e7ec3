#pragma once
// Live telemetry of the racing simulator: while input 0 is true a thread of the component
// polls the simulator's telemetry block every 16 ms and posts each new reading as a keyed-list
// text (output 1); output 0 says whether telemetry is coming. When the simulator is not running
// the thread ends at once and the component is idle again: it must be switched off and on once
// the simulator runs. Stopping wakes the thread and joins it.

#include "primitives/system/InstSync.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform
{
class StopSignal;
}

class CInstRacing final : public CInstSync
{
public:
    static constexpr int16_t kTypeId = 1090;

    // Sync event ids: a telemetry text; the simulator is not connected.
    static constexpr int32_t kEventTelemetry = 2;
    static constexpr int32_t kEventDisconnected = 3;

    CInstRacing(CInstCustom* parent, platform::PointF position);
    // Stops the polling without triggering.
    ~CInstRacing() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void OnDetach() override;
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

    // Starts the polling thread; refused while one runs.
    void StartPolling();
    // Wakes and joins the polling thread; a component that was receiving stops and, when
    // asked, triggers output 0.
    void StopPolling(bool trigger = true);

    bool IsPolling() const;
    bool IsReceiving() const { return m_receiving; }

private:
    void PollingThread();

    std::thread m_thread;
    std::unique_ptr<platform::StopSignal> m_stop;
    bool m_receiving = false;
    // The output's text; GUI thread only.
    std::string m_telemetry;
    // Guards the thread and its stop signal: triggers may arrive on the audio thread, the
    // detach and sync events on the GUI thread. Nothing takes it twice.
    mutable std::mutex m_mutex;
};
