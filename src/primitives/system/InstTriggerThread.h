#pragma once
// Re-issues each trigger on a thread of its own, which triggers the output with a fresh pass
// id and ends. The component waits at destruction until every thread it started has
// finished, so none triggers a component that is gone.

#include "graph/Inst.h"

#include <memory>

class CInstTriggerThread final : public CInst
{
public:
    static constexpr int16_t kTypeId = 262;
    CInstTriggerThread(CInstCustom* parent, platform::PointF position);
    // Waits for a delivery under way; threads still waiting for the GUI lock give up.
    ~CInstTriggerThread() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // Starts a thread and returns at once.
    void L2R_TriggerId(int32_t passId, int index) override;

    // The number of threads started and not yet finished.
    int32_t CountRunningThreads() const;

private:
    struct Threads;
    // Shared with the threads, which signal their end through it.
    std::shared_ptr<Threads> m_threads;
};
