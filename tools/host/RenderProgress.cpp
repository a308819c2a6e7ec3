/*
 * Throttles a progress line in two stages: Update compares sample positions, then Check reads the
 * clock and calls Show only when enough time has passed. Finish draws the last line regardless of
 * that interval and turns the display off.
 */
#include "host/RenderProgress.h"

#include <unistd.h>

#include <algorithm>

namespace tools
{

namespace
{

constexpr double kCheckEverySeconds = 0.05;                 // of audio
constexpr auto kShowEvery = std::chrono::milliseconds(250); // of wall-clock time

} // namespace

RenderProgress::RenderProgress(int64_t totalSamples, double sampleRate, FILE* stream)
    : m_stream(stream), m_totalSamples(totalSamples), m_sampleRate(sampleRate),
      m_shown(isatty(fileno(stream)) == 1 &&
              double(totalSamples) >= kShortestShownSeconds * sampleRate),
      m_start(Clock::now()), m_lastShown(m_start)
{
}

void RenderProgress::Check(int64_t position)
{
    // At 48000 Hz the next check is 2400 samples on; the minimum of 1 keeps it moving forward.
    m_nextCheck = position + std::max<int64_t>(1, int64_t(kCheckEverySeconds * m_sampleRate));
    Clock::time_point now = Clock::now();
    if (now - m_lastShown >= kShowEvery)
        Show(position, now);
}

void RenderProgress::Show(int64_t position, Clock::time_point now)
{
    m_lastShown = now;
    double elapsed = std::chrono::duration<double>(now - m_start).count();
    // A position past the total is clamped, so the share stops at 100%.
    position = std::min(position, m_totalSamples);
    double audio = double(position) / m_sampleRate;
    // The divisor of at least 1 covers an empty render.
    int percent = int(100.0 * double(position) / double(std::max<int64_t>(1, m_totalSamples)));
    // Carriage return and clear to the end of the line: each line replaces the one before.
    std::fprintf(m_stream, "\r\033[K%3d%% of %.1f s", percent,
                 double(m_totalSamples) / m_sampleRate);
    if (elapsed > 0.0)
        std::fprintf(m_stream, ", %.1fx real time", audio / elapsed);
    std::fflush(m_stream);
}

void RenderProgress::Finish()
{
    if (!m_shown)
        return;
    Show(m_totalSamples, Clock::now());
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
    // Makes a second Finish and later Updates do nothing.
    m_shown = false;
}

} // namespace tools
