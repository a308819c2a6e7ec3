#pragma once
// The search for a driver library set, kept out of every pass: a pass that needs the set while
// no search of it has answered yet (its first use in the process, or a while after an absent
// set's answer) asks for the search outside every pass (on the GUI thread after the pass,
// holding no lock) and leaves its step to a later pass, where the answer holds and the set's
// check searches nothing. The audio thread searches for none (its check answers what is known
// and leaves the search to the GUI thread), and a component that does its slow work at once
// (SlowWorkRunsAtOnce) searches at once.

#include "engine/OutsidePass.h"
#include "platform/sys/DriverLibraries.h"

#include <atomic>
#include <functional>
#include <vector>

class CLibrarySearchOutsidePass
{
public:
    explicit CLibrarySearchOutsidePass(platform::DriverLibrarySet set);

    // Whether the step may go on to the set's check now. When not, the search is asked for and
    // again (the step, which reads its inputs anew) runs in a later pass once it has answered,
    // after the steps asked for before it; one of the same key as the last step waiting
    // replaces it, and at most 64 wait (more are refused with a log line). A step run there
    // that asks again goes on when the answer holds and is dropped when it has lapsed already.
    bool Answered(const CSynth* engine, int key, std::function<void()> again);

private:
    struct Step
    {
        int key;
        std::function<void()> run;
    };
    struct Search
    {
        platform::DriverLibrarySet set;
        std::vector<Step> steps;
    };
    static void JoinSteps(Search& waiting, Search& more);
    static Search RunSearch(Search& search);
    void RunSteps(Search& search);

    platform::DriverLibrarySet m_set;
    // The steps of a delivered search are running.
    std::atomic<bool> m_delivering{false};
    COutsidePassWork<Search, Search> m_search;
};
