#pragma once
// Shows whether the host's transport plays: a Boolean output that fires on the 10 ms tick
// after the state changed, a Value output that receives the state as a script value when it
// changes, and a Trigger output that fires when the engine handles a MIDI All Sound Off,
// except within 100 ms of the transport stopping (the host's own All Sound Off on stop).

#include "engine/EngineSettings.h"
#include "engine/InstTicker.h"

#include <atomic>
#include <cstdint>

constexpr int16_t kTypeIdIsPlayingBool = 475;

class CInstIsPlayingBool : public CInstTicker10, public IIsPlayingComponent
{
public:
    // Joins the engine's list of playing components when it has an engine.
    CInstIsPlayingBool(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    CInstIsPlayingBool(CInstCustom* parent, platform::PointF position)
        : CInstIsPlayingBool(kTypeIdIsPlayingBool, parent, position)
    {
    }
    ~CInstIsPlayingBool() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // With an engine: joins its playing components and the ticker.
    void OnAttach() override;
    // Leaves the playing components and the ticker.
    void OnDetach() override;

    // The engine's playing state; false without engine.
    bool R2L_GetBoolean(int32_t passId, int index) override;
    // After a change: fires the Boolean output and, when the transport stopped, notes the time.
    void Tick() override;

    CSynth* GetPlayingEngine() override { return CInst::GetSynth(); }
    void SetPlayingChanged() override { m_changed.store(true, std::memory_order_release); }
    CConnectorOut* GetPlayingValueOutput() override { return GetOutput(kValueOutput); }
    // Fires the Trigger output unless the transport stopped 100 ms ago or less.
    void FireTrigger() override;

    static constexpr int kBooleanOutput = 0;
    static constexpr int kValueOutput = 1;
    static constexpr int kTriggerOutput = 2;
    static constexpr uint32_t kStopGuardMilliseconds = 100;

    // Set by the engine settings (audio thread), cleared by Tick (GUI thread). Release and
    // acquire: the tick that takes the mark sees the playing state stored before it.
    std::atomic<bool> m_changed{false};
    // The tick count when the transport was last seen stopping. Relaxed: a time alone,
    // publishing nothing else.
    std::atomic<uint32_t> m_stopTick{0};
};
