#pragma once
// The engine's sample rate as a component: CInstSampleRate outputs it and fires when it
// changes; CInstSetSampleRate asks the engine for another one.

#include "graph/EngineListeners.h"
#include "graph/Inst.h"

class CInstSampleRate final : public CInst, public ISampleRateListener
{
public:
    static constexpr int16_t kTypeId = 472;
    CInstSampleRate(CInstCustom* parent, platform::PointF position);
    ~CInstSampleRate() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    float R2L_GetFloat(int32_t passId, int index) override;
    // Fires with a fresh pass id when the engine's rate (44100 without engine) differs from
    // the one kept.
    void OnSampleRateChanged() override;
    void Attach() override;
    void Detach() override;
    // Listens again and takes the rate at once; OnDetach stops listening.
    void OnAttach() override;
    void OnDetach() override;

    float m_rate = 44100;
};

class CInstSetSampleRate final : public CInst
{
public:
    static constexpr int16_t kTypeId = 556;
    // Rates are clamped to this range.
    static constexpr int32_t kMinimumRate = 1000;
    static constexpr int32_t kMaximumRate = 192000;
    CInstSetSampleRate(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Input 1: asks the engine for the rate of input 0, clamped; output 0 fires when the rate
    // had to be clamped or the engine did not take it. The current rate asks for nothing.
    void L2R_TriggerId(int32_t passId, int index) override;
};
