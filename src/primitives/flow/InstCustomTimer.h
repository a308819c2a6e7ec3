#pragma once
// Triggers its output every period (ms) between a start and a stop trigger.

#include "primitives/flow/TimerComponent.h"

class CInstCustomTimer final : public CTimerComponent
{
public:
    static constexpr int16_t kTypeId = 327;
    enum Input
    {
        kPeriod,
        kStart,
        kStop,
    };

    CInstCustomTimer(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    bool IsInputLinked(int index) override;
    // Period: restarts the timer while active. Start: active, and the timer runs when the
    // period is at least 1 ms. Stop: inactive and stopped.
    void L2R_TriggerId(int32_t passId, int index) override;

    bool m_active = false;

private:
    void Tick() override;
};
