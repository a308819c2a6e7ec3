#pragma once
// How far a host that does not say it renders offline runs ahead of the clock, and so how long
// one of its blocks may wait for the engine (the audio mutex, a rebuild under way) without
// anyone hearing it. Audio thread only.
//
// The lead is the audio the host asked for before the current block, since it started or
// restarted its stream, minus the time that passed since then: a host exporting faster than
// real time gains on the clock with every block, a live host's blocks keep its pace. A host
// that fell behind has a lead below zero, which blocks called back to back to catch up only
// bring back towards zero. The lead fades with the audio asked for (a live host's audio clock
// may run a little faster than the system's, which must never add up), and starts again at
// zero when the host's transport starts, stops or jumps, and when the plug-in is suspended or
// resumed.
//
// A block may wait the lead less a live host's buffering, as long as the lead covers it; a
// quarter of its own length at least (what a live host affords), and two seconds at most.

#include <cstdint>

class CHostPace
{
public:
    // What a live host may be ahead: its buffering, up to 4096 samples at 44.1 kHz. A lead no
    // longer than this gives no more than a quarter block.
    static constexpr double kLiveBufferingSeconds = 0.1;
    // The lead fades by its own size in this much audio.
    static constexpr double kFadeSeconds = 4.0;
    // The share of its own length that a block of a live host may wait.
    static constexpr double kLiveWaitShare = 0.25;
    // The longest wait of one block, whatever the lead.
    static constexpr double kMostWaitSeconds = 2.0;

    // A block of so many seconds starts now (nanoseconds on the monotonic clock); continuous
    // tells whether it follows the last block in the host's transport.
    void OnBlock(int64_t now, double blockSeconds, bool continuous);
    // The next block starts counting anew.
    void Restart() { m_started = false; }
    // Seconds the host is ahead of the clock at the start of the last block.
    double GetLead() const { return m_lead; }
    // The longest a block of so many seconds, started at the last OnBlock, may wait for the
    // engine, in nanoseconds.
    int64_t GetWait(double blockSeconds) const;

private:
    bool m_started = false;
    int64_t m_lastStart = 0;
    double m_lastSeconds = 0.0;
    double m_lead = 0.0;
};
