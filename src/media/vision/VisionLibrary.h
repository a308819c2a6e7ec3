#pragma once
// The image library's work for the vision components. The vision companion
// (VelmorantVision.so, built with the image library and nothing of the core) does it: the
// plug-in opens the companion, and with it the image library and everything that library
// brings, when a vision component first needs it (the image-processing driver check), so a
// schematic without vision components never maps them.
//
// Every operation raises CVisionError with the library's text when the library fails.

#include "media/vision/VisionImage.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class ICamera;

// A failure of the image library; what() is the library's description.
class CVisionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct VisionRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A rotated box: centre, size and angle in degrees, counter-clockwise on the screen.
struct VisionBox
{
    float centreX, centreY, width, height, angle;
};

// Follows a coloured object: learns the hue histogram of a window of a frame (only pixels whose
// saturation and value pass the minimums count), then finds the object again in later frames
// with the library's CamShift on the histogram's back-projection.
class IVisionCamShift
{
public:
    struct Settings
    {
        float hueMinimum = 0.0f;
        float hueMaximum = 180.0f;
        int valueMinimum = 65;
        int valueMaximum = 256;
        int saturationMinimum = 55;
    };
    virtual ~IVisionCamShift() = default;
    // Learns the histogram under the window; a window outside the frame is the library's error.
    virtual void Learn(const CVisionImage& frame, const VisionRect& window,
                       const Settings& settings) = 0;
    // Finds the object, searching from the window, which moves to it.
    virtual VisionBox Track(const CVisionImage& frame, VisionRect& window,
                            const Settings& settings) = 0;
    virtual bool HasHistogram() const = 0;
};

// The motion history of a stream of frames; see CMotionHistoryTracker.
class IVisionMotionHistory
{
public:
    struct Settings
    {
        int threshold = 30;
        double duration = 1.0;
        double maxTimeDelta = 0.5;
        double minTimeDelta = 0.05;
    };
    virtual ~IVisionMotionHistory() = default;
    // Takes the frame at the time (seconds) and answers the moving regions (the angle their
    // direction of motion); the destination
    // becomes a four-channel image of the frame's size, black but for the recent motion in its
    // first channel. A frame of another size starts the history again.
    virtual std::vector<VisionBox> Update(const CVisionImage& frame, double now,
                                          const Settings& settings, CVisionImage& destination) = 0;
};

// A Haar classifier cascade read from its file.
class IVisionCascade
{
public:
    struct Detection
    {
        double scaleFactor = 1.1;
        int minimumNeighbours = 3;
        int flags = 0;
        int minimumSize = 0;
    };

    virtual ~IVisionCascade() = default;
    virtual std::vector<VisionRect> Detect(const CVisionImage& frame,
                                           const Detection& detection) = 0;
};

// An open video file being written; closed, complete, when destroyed.
class IVisionVideoWriter
{
public:
    virtual ~IVisionVideoWriter() = default;
    // A frame of the size the file was opened with; one or four channels become three.
    virtual void Write(const CVisionImage& frame) = 0;
};

class IVisionLibrary
{
public:
    virtual ~IVisionLibrary() = default;

    // The output takes the frame's size and channels.
    virtual void GaussianBlur(const CVisionImage& frame, CVisionImage& output, int kernelWidth,
                              int kernelHeight, double sigmaX, double sigmaY) = 0;
    // The one-channel edge map of the frame (made grey first when it has colour).
    virtual void Canny(const CVisionImage& frame, CVisionImage& output, double firstThreshold,
                       double secondThreshold, int aperture) = 0;

    // The regions of a frame whose HSV colour lies within the inclusive 8-bit bounds (hue in
    // half degrees) and which are at least the minimum area (outer contour less its holes).
    struct ColourRegions
    {
        int32_t count = 0;
        // Of the largest region: its box and the mean of its outer contour's points.
        VisionRect box;
        int32_t centreX = 0;
        int32_t centreY = 0;
    };
    // Fills the mask (a four-channel image of the frame's size) white over the regions.
    virtual ColourRegions DetectColour(const CVisionImage& frame, const int first[3],
                                       const int last[3], int minimumArea, CVisionImage& mask) = 0;

    // The frame mirrored left to right.
    virtual CVisionImage Mirror(const CVisionImage& frame) = 0;

    virtual std::unique_ptr<IVisionCamShift> NewCamShift() = 0;
    virtual std::unique_ptr<IVisionMotionHistory> NewMotionHistory() = 0;
    // Null when the file cannot be read as a cascade.
    virtual std::unique_ptr<IVisionCascade> LoadCascade(const std::string& path) = 0;
    // Null when the file cannot be opened with the codec (a four-character code; -1 lets the
    // library choose).
    virtual std::unique_ptr<IVisionVideoWriter> OpenVideoWriter(const std::string& path,
                                                                int32_t codec, double frameRate,
                                                                int32_t width, int32_t height) = 0;
    // The camera of the index (-1 any) through V4L2; null when none opens.
    virtual std::unique_ptr<ICamera> OpenCamera(int index) = 0;

    // Shows the frame in the library's window of that name, made when missing, and lets it
    // paint.
    virtual void ShowImage(const std::string& window, const CVisionImage& frame) = 0;
    // Closes the library's window of that name and lets it go from the screen.
    virtual void CloseImageWindow(const std::string& window) = 0;
};

// The companion's library; null while the companion cannot be loaded (the image-processing
// driver check reports that to the user).
IVisionLibrary* GetVisionLibrary();
// The companion's library, or a CVisionError saying that it cannot be loaded.
IVisionLibrary& LoadedVisionLibrary();

// The companion's file and its entry, which answers its IVisionLibrary (one per process).
constexpr const char* kVisionCompanion = "VelmorantVision.so";
constexpr const char* kVisionCompanionEntry = "VelmorantVisionLibrary";
using VisionCompanionEntry = IVisionLibrary* (*)();
