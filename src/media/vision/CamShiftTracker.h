#pragma once
// Follows a coloured object through frames: learns the hue histogram of a start rectangle
// (only pixels whose saturation and value pass the minimums count), then finds the object
// again in each frame with the library's CamShift on the histogram's back-projection. The
// library's side is the vision companion's (IVisionCamShift), made at the first start.

#include "media/vision/VisionLibrary.h"

#include <memory>

class CCamShiftTracker
{
public:
    using Box = VisionBox;
    // A rectangle of whole pixels.
    using Window = VisionRect;

    CCamShiftTracker();
    ~CCamShiftTracker();
    CCamShiftTracker(const CCamShiftTracker&) = delete;
    CCamShiftTracker& operator=(const CCamShiftTracker&) = delete;

    // Learns the histogram under the window of the frame, clipped to it; raises the library's
    // error for a window wholly outside the frame, or a frame of another size than the first.
    void StartTracking(const CVisionImage& frame, const Window& window);
    // Finds the object again, searching from the last window, which moves to it.
    VisionBox Track(const CVisionImage& frame);
    bool HasHistogram() const;
    Window GetSearchWindow() const { return m_window; }

    float m_hueMinimum = 0.0f;
    float m_hueMaximum = 180.0f;
    int m_valueMinimum = 65;
    int m_valueMaximum = 256;
    int m_saturationMinimum = 55;

private:
    IVisionCamShift::Settings GetSettings() const;

    std::unique_ptr<IVisionCamShift> m_library;
    Window m_window;
};
