/*
 * Defers steps that need a driver library set until a search for it has run. Answered either lets
 * the caller go on or queues its step; RunSearch loads the set and hands the steps through, and
 * RunSteps then runs them in order. JoinSteps merges requests made while another still waits.
 */
#include "hardware/LibrarySearch.h"

#include "platform/AudioThread.h"

namespace
{

constexpr size_t kMostWaitingSteps = 64;

} // namespace

CLibrarySearchOutsidePass::CLibrarySearchOutsidePass(platform::DriverLibrarySet set)
    : m_set(set), m_search(&RunSearch, [this](Search& search) { RunSteps(search); })
{
}

bool CLibrarySearchOutsidePass::Answered(const CSynth* engine, int key, std::function<void()> again)
{
    if (platform::IsAudioThread() || SlowWorkRunsAtOnce(engine) ||
        platform::IsDriverLibrarySetAnswered(m_set))
        return true;
    // Refusing without queueing here keeps a delivered step from starting another search, which
    // could otherwise repeat without end.
    if (m_delivering)
        return false;
    Search search{m_set, {}};
    search.steps.push_back({key, std::move(again)});
    m_search.RequestJoined(std::move(search), &JoinSteps);
    return false;
}

void CLibrarySearchOutsidePass::JoinSteps(Search& waiting, Search& more)
{
    for (Step& step : more.steps)
    {
        // Only the last waiting step is compared: keys 1, 2, 1 stay three steps, while 1, 2, 2
        // become two.
        if (!waiting.steps.empty() && waiting.steps.back().key == step.key)
            waiting.steps.back() = std::move(step);
        else if (waiting.steps.size() < kMostWaitingSteps)
            waiting.steps.push_back(std::move(step));
        else
            platform::Log("Driver library search: a step asked for before the search answered "
                          "is refused: too many wait");
    }
}

CLibrarySearchOutsidePass::Search CLibrarySearchOutsidePass::RunSearch(Search& search)
{
    const CSlowStep slow("library search");
    platform::LoadDriverLibrarySet(search.set);
    return std::move(search);
}

void CLibrarySearchOutsidePass::RunSteps(Search& search)
{
    m_delivering = true;
    for (Step& step : search.steps)
        step.run();
    m_delivering = false;
}
