#pragma once
// Counts through a range of integers on one trigger: for each index an index output and a
// step trigger, then a done trigger. At most 1000 steps unless unlimited; a trigger that comes
// back to the run input from inside the loop marks that link as a loop.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <utility>
#include <vector>

class CLink;

class CInstIntLoop final : public CInst
{
public:
    static constexpr int16_t kTypeId = 272;
    static constexpr int32_t kStepLimit = 1000;
    enum Input
    {
        kCount,
        kStart,
        kRun,
        kUnlimited,
    };
    enum Output
    {
        kIndex,
        kEachStep,
        kDone,
    };

    CInstIntLoop(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // The current index, kept after the loop.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    // Changed by the loop's run under the audio mutex.
    int32_t m_index = 0;
    bool m_running = false;
    bool m_unlimited = false;

private:
    CPaintKept<int32_t> m_paintedIndex;

    // How deep each link of the run input was relaying when the loop started; 0 for a link
    // made since.
    int16_t DepthAtStart(const CLink* link) const;

    std::vector<std::pair<CLink*, int16_t>> m_depthsAtStart;
};
