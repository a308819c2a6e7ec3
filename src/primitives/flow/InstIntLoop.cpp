#include "primitives/flow/InstIntLoop.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Link.h"

CInstIntLoop::CInstIntLoop(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstIntLoop::GetName()
{
    return ComponentText(22584, "Loop");
}

std::string CInstIntLoop::GetHelpText()
{
    return ComponentText(22583, "Counts through a range of integers on one trigger.");
}

int16_t CInstIntLoop::DepthAtStart(const CLink* link) const
{
    for (const auto& [started, depth] : m_depthsAtStart)
        if (started == link)
            return depth;
    return 0;
}

int32_t CInstIntLoop::R2L_GetInt(int32_t, int)
{
    return m_paintedIndex.Read(GetSynth(), [this] { return m_index; });
}

void CInstIntLoop::L2R_TriggerId(int32_t passId, int index)
{
    if (index != kRun)
        return;
    CConnectorIn* run = GetInput(kRun);
    if (m_running)
    {
        // The trigger came back from inside the loop: the links relaying it now carry it in.
        // A link that was already relaying when the loop started (the trigger that started
        // it) is deeper by the re-entry only when the trigger came back through it too.
        if (run != nullptr)
            for (CLink* link : run->GetLinks())
                if (link->m_pushDepth.load(std::memory_order_relaxed) > DepthAtStart(link))
                    link->SetLoopMark(true, true);
        return;
    }
    m_running = true;
    // Kept in place, so that a run reuses the room of the last one.
    m_depthsAtStart.clear();
    if (run != nullptr)
        for (CLink* link : run->GetLinks())
            m_depthsAtStart.emplace_back(link, link->m_pushDepth.load(std::memory_order_relaxed));
    auto read = [this](int input, int32_t pass)
    {
        CConnectorIn* connector = GetInput(input);
        return connector != nullptr ? connector->GetInt(pass) : 0;
    };
    CConnectorIn* unlimited = GetInput(kUnlimited);
    m_unlimited = unlimited != nullptr && unlimited->GetBoolean(passId);
    const int32_t count = read(kCount, NewPassId());
    const int32_t start = read(kStart, NewPassId());
    // 32-bit sums, as the index runs up to start + count.
    const int32_t end = int32_t(uint32_t(start) + uint32_t(count));
    int32_t steps = 0;
    for (int32_t i = start; i < end; i = int32_t(uint32_t(i) + 1u))
    {
        m_index = i;
        if (CConnectorOut* output = GetOutput(kIndex))
            output->L2R_TriggerId(NewPassId());
        if (CConnectorOut* output = GetOutput(kEachStep))
            output->L2R_TriggerId(NewPassId());
        if (++steps >= kStepLimit && !m_unlimited)
            break;
    }
    if (CConnectorOut* output = GetOutput(kDone))
        output->L2R_TriggerId(NewPassId());
    m_running = false;
}
