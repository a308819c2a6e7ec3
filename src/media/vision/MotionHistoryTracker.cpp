/*
 * Supplies the motion history's clock and passes each frame with its time to the library. The
 * boxes that come back are spread over five parallel lists, where one index means the same region
 * in each.
 */
#include "media/vision/MotionHistoryTracker.h"

namespace
{

class ProcessClock : public platform::IClock
{
public:
    uint32_t GetMilliseconds() const override
    {
        // Unsigned subtraction stays right when the system counter wraps: a start of 4,294,967,000
        // and a reading of 704 give 1000.
        return platform::GetSystemClock().GetMilliseconds() - m_start;
    }

private:
    const uint32_t m_start = platform::GetSystemClock().GetMilliseconds();
};

// Made when the library loads, so its time counts from then.
[[maybe_unused]] const platform::IClock& g_processClock = GetProcessClock();

} // namespace

const platform::IClock& GetProcessClock()
{
    // Never deleted, so the clock can still be read while other static objects are destroyed at
    // exit.
    static ProcessClock& clock = *new ProcessClock;
    return clock;
}

CMotionHistoryTracker::CMotionHistoryTracker(const platform::IClock& clock) : m_clock(clock) {}

CMotionHistoryTracker::~CMotionHistoryTracker() = default;

void CMotionHistoryTracker::Update(const CVisionImage& frame, CVisionImage& destination,
                                   int threshold)
{
    const double now = double(m_clock.GetMilliseconds()) / 1000.0;
    // Kept between calls because it holds the history; if making it throws, the next frame tries
    // again.
    if (!m_library)
        m_library = LoadedVisionLibrary().NewMotionHistory();
    const std::vector<VisionBox> regions = m_library->Update(
        frame, now, {threshold, m_duration, m_maxTimeDelta, m_minTimeDelta}, destination);
    m_centresX.clear();
    m_centresY.clear();
    m_widths.clear();
    m_heights.clear();
    m_angles.clear();
    for (const VisionBox& region : regions)
    {
        m_centresX.push_back(region.centreX);
        m_centresY.push_back(region.centreY);
        m_widths.push_back(region.width);
        m_heights.push_back(region.height);
        m_angles.push_back(region.angle);
    }
}
