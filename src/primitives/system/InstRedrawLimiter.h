#pragma once
// Lets at most one trigger through per 10 ms tick: the first at once, the last of the rest at
// the next tick. Triggers that arrive while a host value or MIDI propagates wait for the tick;
// while the preset manager switches programs every trigger passes at once.
// A trigger passes under the engine's redraw mutex, so none runs while a batch update redraws.

#include "engine/InstTicker.h"

#include <atomic>

class CInstRedrawLimiter final : public CInstTicker10
{
public:
    static constexpr int16_t kTypeId = 478;
    CInstRedrawLimiter(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void Tick() override;

private:
    void Pass();

    // Touched by the triggering thread and the GUI thread's tick without a lock: plain flags,
    // so relaxed order is enough.
    std::atomic<bool> m_blocked{false};
    std::atomic<bool> m_pending{false};
};
