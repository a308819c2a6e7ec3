// The media library ends some of its threads a moment after the calls that stop them return.
// The leak check at the process's exit stops every thread to read its stack, and a thread in
// the middle of its exit then can make that check itself fail. The tests end only once the
// threads made during them have gone (a minute at most).

#include "support/ThreadCount.h"

#include <gtest/gtest.h>

namespace
{

class ThreadsEnded : public ::testing::Environment
{
public:
    void SetUp() override { m_before = CountThreads(); }
    void TearDown() override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (CountThreads() > m_before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    int m_before = 0;
};

const auto* const kThreadsEnded = ::testing::AddGlobalTestEnvironment(new ThreadsEnded);

} // namespace
