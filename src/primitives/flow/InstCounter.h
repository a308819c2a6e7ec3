#pragma once
// Event-driven integer counters: one that counts triggers without bound and can be reset, and
// one that counts up, down or back and forth between a minimum and a maximum, announces when
// it reaches either end and can be reset to a chosen value.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

class CInstCounter final : public CInst
{
public:
    static constexpr int16_t kTypeId = 326;

    CInstCounter(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // False: a new link never triggers an input.
    bool IsInputLinked(int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Input 0 counts (2147483647 wraps to 0), input 1 resets; each trigger fires output 0
    // with a fresh pass id.
    void L2R_TriggerId(int32_t passId, int index) override;

    // Changed by triggers under the audio mutex.
    int32_t m_count = 0;

private:
    CPaintKept<int32_t> m_paintedCount;
};

class CInstCounterUpDown final : public CInst
{
public:
    static constexpr int16_t kTypeId = 257;
    enum Input
    {
        kStep,
        kReset,
        kMaximum,
        kMinimum,
        kMode,
        kResetValue,
    };
    enum Output
    {
        kCount,
        kMaximumReached,
        kMinimumReached,
    };

    CInstCounterUpDown(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Streams older than 102 hold only the count and direction; the rest then comes from the
    // inputs once the schematic has loaded.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void UpdateOutputs() override;
    // A link of a limit, mode or reset-value input changed: handled as a trigger there.
    void OnInputUnlinked(int index) override;
    bool IsInputLinked(int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    bool m_legacy = false;
    // Changed by triggers under the audio mutex, as are the limits, mode and direction.
    int32_t m_count = 0;
    int32_t m_minimum = 0;
    int32_t m_maximum = 0;
    int32_t m_mode = 0; // 0 up, 1 down, 2 up and down
    bool m_up = true;
    int32_t m_resetValue = 0;

private:
    // The input's integer, or the fallback when it has no link.
    int32_t ReadInput(int index, int32_t passId, int32_t unlinked);
    // max(minimum, value), then min(maximum, that): the maximum wins.
    int32_t Ranged(int32_t value) const;
    void Step(int32_t oldCount, int32_t passId);

    CPaintKept<int32_t> m_paintedCount;
};
