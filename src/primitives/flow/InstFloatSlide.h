#pragma once
// Moves a Float output towards a target by a fixed step each timer period and stops where it
// arrives; the last tick delivers exactly the target.

#include "graph/RequestLock.h"
#include "primitives/flow/TimerComponent.h"

class CInstFloatSlide final : public CTimerComponent
{
public:
    static constexpr int16_t kTypeId = 328;
    enum Input
    {
        kTarget,
        kPeriod,
        kStep,
        kCurrent,
    };

    CInstFloatSlide(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Takes target, period and step from the inputs, firing nothing.
    void UpdateOutputs() override;
    // A change of any input's links stops a running slide while the target, the period or
    // the step has no link.
    void OnInputUnlinked(int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    // The first target is taken at once; later targets, periods and steps may start a slide.
    // The current-value input sets the output without firing or starting anything.
    void L2R_TriggerId(int32_t passId, int index) override;

    // Changed by the triggers and ticks under the audio mutex.
    bool m_initialised = false;
    float m_current = 0;
    float m_target = 0;
    float m_step = 0;
    int32_t m_period = 0;

private:
    CPaintKept<float> m_paintedCurrent;

    void StartIfNeeded();
    void Tick() override;
};
