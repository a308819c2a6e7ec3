#pragma once
// Motion history of a stream of frames: the difference between each frame and the one three
// frames older, thresholded into a silhouette, builds a history of when each pixel last moved;
// the history's gradient gives the directions, and its segmentation the moving regions. A
// frame of another size starts the history again. The library's side is the vision
// companion's (IVisionMotionHistory), made at the first frame.
//
// Times are seconds since the process started, read from a clock (the process clock in the
// plug-in, a manual one in tests).

#include "media/vision/VisionLibrary.h"
#include "platform/sys/Timer.h"

#include <memory>
#include <vector>

class CMotionHistoryTracker
{
public:
    explicit CMotionHistoryTracker(const platform::IClock& clock);
    ~CMotionHistoryTracker();
    CMotionHistoryTracker(const CMotionHistoryTracker&) = delete;
    CMotionHistoryTracker& operator=(const CMotionHistoryTracker&) = delete;

    // Takes the frame (grey, or blue-green-red with three or four channels) and fills the
    // regions found; the destination becomes a four-channel image of the frame's size, black
    // but for the recent motion in its first (blue) channel. The lists change only when the
    // library's work succeeds.
    void Update(const CVisionImage& frame, CVisionImage& destination, int threshold);

    std::vector<float> m_centresX;
    std::vector<float> m_centresY;
    std::vector<float> m_widths;
    std::vector<float> m_heights;
    std::vector<float> m_angles;
    double m_duration = 1.0;
    double m_maxTimeDelta = 0.5;
    double m_minTimeDelta = 0.05;

private:
    const platform::IClock& m_clock;
    std::unique_ptr<IVisionMotionHistory> m_library;
};

// Milliseconds since the library was loaded, the time base of the motion history.
const platform::IClock& GetProcessClock();
