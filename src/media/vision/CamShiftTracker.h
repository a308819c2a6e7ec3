#pragma once
// Follows a coloured object through frames: learns the hue histogram of a start rectangle
// (only pixels whose saturation and value pass the minimums count), then finds the object
// again in each frame with the library's CamShift on the histogram's back-projection.

#include <memory>

namespace cv
{
class Mat;
}

class CCamShiftTracker
{
public:
    // A rotated box: centre, size and angle in degrees, counter-clockwise on the screen.
    struct Box
    {
        float centreX, centreY, width, height, angle;
    };
    // A rectangle of whole pixels.
    struct Window
    {
        int x, y, width, height;
    };

    static constexpr int kHistogramBins = 30;

    CCamShiftTracker();
    ~CCamShiftTracker();
    CCamShiftTracker(const CCamShiftTracker&) = delete;
    CCamShiftTracker& operator=(const CCamShiftTracker&) = delete;

    // Learns the histogram under the window of the frame; raises the library's error for a
    // window outside the frame.
    void StartTracking(const cv::Mat& frame, const Window& window);
    // Finds the object again, searching from the last window, which moves to it.
    Box Track(const cv::Mat& frame);
    bool HasHistogram() const;
    Window GetSearchWindow() const { return m_window; }

    float m_hueMinimum = 0.0f;
    float m_hueMaximum = 180.0f;
    int m_valueMinimum = 65;
    int m_valueMaximum = 256;
    int m_saturationMinimum = 55;

private:
    struct Images;

    // The hue plane of the frame and the mask of the pixels whose saturation and value pass.
    void UpdateHueImage(const cv::Mat& frame);

    std::unique_ptr<Images> m_images;
    Window m_window{0, 0, 0, 0};
};
