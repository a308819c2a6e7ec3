#pragma once
// Random integers from 0 to 32767, from the calling thread's sequence; the seed input restarts
// it (0 takes the clock).

#include "graph/Inst.h"

#include <atomic>

class CInstFloatRand final : public CInst
{
public:
    static constexpr int16_t kTypeId = 483;

    // Draws a first number.
    CInstFloatRand(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Input 0: once per pass, a new number and a trigger with the renewed pass id. Input 1:
    // seeds the sequence.
    void L2R_TriggerId(int32_t passId, int index) override;

    int32_t m_lastPassId = -1;
    // Written by the triggering thread (the audio thread too); a paint reads it whole.
    std::atomic<int32_t> m_value;
};
