#pragma once
// Shows how far a long render has come, on a terminal only: the share done and how many times
// faster than real time it runs, on one line rewritten in place, ended by the final figures.
// Into a pipe or a file it writes nothing, so scripts and tests stay quiet.

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace tools
{

class RenderProgress
{
public:
    // Renders shorter than this many seconds of audio finish too soon to need it.
    static constexpr double kShortestShownSeconds = 5.0;

    // Shows progress on `stream` when it is a terminal and the render is long enough.
    RenderProgress(int64_t totalSamples, double sampleRate, FILE* stream = stderr);

    bool IsShown() const { return m_shown; }
    // `position` samples are rendered. Cheap enough to call after every block: the clock is
    // read once per twentieth of a second of audio, the line rewritten four times a second.
    void Update(int64_t position)
    {
        if (m_shown && position >= m_nextCheck)
            Check(position);
    }
    // The render is over: the final line, ended.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;

    void Check(int64_t position);
    void Show(int64_t position, Clock::time_point now);

    FILE* m_stream;
    int64_t m_totalSamples;
    double m_sampleRate;
    bool m_shown;
    int64_t m_nextCheck = 0;
    Clock::time_point m_start;
    Clock::time_point m_lastShown;
};

} // namespace tools
