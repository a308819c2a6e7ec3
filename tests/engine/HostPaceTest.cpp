// How long a block of a host that does not say it renders offline may wait for the engine:
// hosts of several kinds call with blocks at their own pace, and the wait of the last block is
// what each may afford.

#include "engine/HostPace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace
{

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 1024;
constexpr double kBlockSeconds = kBlock / kRate;
constexpr int64_t kQuarterBlock = int64_t(0.25 * kBlockSeconds * 1e9);
constexpr int64_t kMostWait = int64_t(CHostPace::kMostWaitSeconds * 1e9);

int64_t Nanoseconds(double seconds)
{
    return int64_t(seconds * 1e9);
}

// Calls a host's blocks into the pace: each call gives the time the block starts (seconds
// since the host started) and whether it follows the one before in the host's transport.
class HostBlocks
{
public:
    explicit HostBlocks(CHostPace& pace) : m_pace(pace) {}
    void Block(double start, bool follows = true, double seconds = kBlockSeconds)
    {
        m_pace.OnBlock(Nanoseconds(start), seconds, follows);
    }
    // count blocks, each interval seconds after the one before, from start on; the time after
    // the last.
    double Run(double start, int count, double interval)
    {
        for (int i = 0; i < count; ++i)
            Block(start + i * interval);
        return start + count * interval;
    }

private:
    CHostPace& m_pace;
};

struct PaceCase
{
    const char* host;
    std::function<void(HostBlocks&)> play;
    // The wait of the last block: at least, at most.
    int64_t least;
    int64_t most;
};

const PaceCase kPaceCases[] = {
    {"the first block of a render has no lead", [](HostBlocks& host) { host.Block(0.0); },
     kQuarterBlock, kQuarterBlock},
    {"a live host calls each block at its time",
     [](HostBlocks& host) { host.Run(0.0, 500, kBlockSeconds); }, kQuarterBlock, kQuarterBlock},
    {"a live host that splits each period of 8192 samples into blocks called back to back",
     [](HostBlocks& host)
     {
         for (int period = 0; period < 100; ++period)
             host.Run(period * 8 * kBlockSeconds, 8, 1e-5);
     },
     kQuarterBlock, kQuarterBlock + Nanoseconds(0.1)},
    {"a live host whose blocks come up to 20 ms late, now and then",
     [](HostBlocks& host)
     {
         for (int i = 0; i < 500; ++i)
             host.Block(i * kBlockSeconds + (i % 7 == 3 ? 0.02 : 0.0));
     },
     kQuarterBlock, kQuarterBlock},
    {"a live host whose audio clock runs 100 ppm fast, for an hour",
     [](HostBlocks& host)
     {
         const int blocks = int(3600.0 / kBlockSeconds);
         host.Run(0.0, blocks, kBlockSeconds * (1.0 - 1e-4));
     },
     kQuarterBlock, kQuarterBlock},
    {"an export at ten times real time, a second of audio in",
     [](HostBlocks& host) { host.Run(0.0, int(1.0 / kBlockSeconds), kBlockSeconds / 10); },
     Nanoseconds(0.6), Nanoseconds(0.8)},
    {"an export at ten times real time, a minute in: the most a block waits",
     [](HostBlocks& host) { host.Run(0.0, int(60.0 / kBlockSeconds), kBlockSeconds / 10); },
     kMostWait, kMostWait},
    {"an export barely faster than real time",
     [](HostBlocks& host) { host.Run(0.0, int(30.0 / kBlockSeconds), kBlockSeconds / 1.02); },
     kQuarterBlock, kQuarterBlock},
    {"an export whose transport jumps: the block after the jump has no lead",
     [](HostBlocks& host)
     {
         const double end = host.Run(0.0, 200, kBlockSeconds / 10);
         host.Block(end, false);
     },
     kQuarterBlock, kQuarterBlock},
    {"an export that pauses longer than its lead",
     [](HostBlocks& host)
     {
         const double end = host.Run(0.0, 200, kBlockSeconds / 10);
         host.Block(end + 10.0);
     },
     kQuarterBlock, kQuarterBlock},
    {"live play right after an export, with no sign of the switch: the lead fades",
     [](HostBlocks& host)
     {
         const double end = host.Run(0.0, int(60.0 / kBlockSeconds), kBlockSeconds / 10);
         host.Run(end, int(15.0 / kBlockSeconds), kBlockSeconds);
     },
     kQuarterBlock, kQuarterBlock},
    {"a host that falls half a second behind and catches up with blocks back to back",
     [](HostBlocks& host)
     {
         const double late = host.Run(0.0, 100, kBlockSeconds) + 0.5;
         host.Run(late, int(0.5 / kBlockSeconds), 1e-4);
     },
     kQuarterBlock, kQuarterBlock},
    {"a host that stops calling for a while, then goes on at its pace",
     [](HostBlocks& host)
     {
         const double end = host.Run(0.0, 100, kBlockSeconds);
         host.Run(end + 3.0, 100, kBlockSeconds);
     },
     kQuarterBlock, kQuarterBlock},
};

} // namespace

TEST(HostPace, ABlockWaitsWhatTheHostsPaceAffords)
{
    for (const PaceCase& c : kPaceCases)
    {
        SCOPED_TRACE(c.host);
        CHostPace pace;
        HostBlocks host(pace);
        c.play(host);
        const int64_t wait = pace.GetWait(kBlockSeconds);
        EXPECT_GE(wait, c.least) << "lead " << pace.GetLead() << " s";
        EXPECT_LE(wait, c.most) << "lead " << pace.GetLead() << " s";
    }
}

// The lead is the audio asked for minus the time that passed: a block that waits spends it,
// so that the next one has no more than the host still has in hand.
TEST(HostPace, AWaitSpendsTheLead)
{
    CHostPace pace;
    HostBlocks host(pace);
    const double end = host.Run(0.0, 400, kBlockSeconds / 20);
    ASSERT_EQ(pace.GetWait(kBlockSeconds), kMostWait);
    // The block waited all it could: the next one starts that much later, with no more in
    // hand than the block it asked for.
    host.Block(end + CHostPace::kMostWaitSeconds);
    EXPECT_LT(pace.GetWait(kBlockSeconds), kQuarterBlock + Nanoseconds(kBlockSeconds));
}

// Suspending and resuming, a new sample rate: the next block starts counting anew.
TEST(HostPace, ARestartForgetsTheLead)
{
    CHostPace pace;
    HostBlocks host(pace);
    const double end = host.Run(0.0, 200, kBlockSeconds / 10);
    ASSERT_GT(pace.GetWait(kBlockSeconds), kQuarterBlock);
    pace.Restart();
    host.Block(end);
    EXPECT_EQ(pace.GetWait(kBlockSeconds), kQuarterBlock);
    EXPECT_EQ(pace.GetLead(), 0.0);
}
