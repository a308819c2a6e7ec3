// The vision companion's entry: the image library's work for the vision components, and the
// export the core finds it by. This shared object links the image library and nothing of the
// core; the plug-in opens it when a vision component first needs it.

#include "media/vision/CameraSystem.h"
#include "media/vision/opencv/ImageViews.h"
#include "media/vision/opencv/OpenCvCamShift.h"
#include "media/vision/opencv/OpenCvMotionHistory.h"
#include "platform/sys/CompanionVersion.h"

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>

namespace
{

// Holds one loaded classifier. Load must have succeeded before Detect is of use, which LoadCascade
// ensures by handing out loaded objects only.
class OpenCvCascade : public IVisionCascade
{
public:
    // Runs without RunLibrary, as LoadCascade catches the library's exceptions itself.
    bool Load(const std::string& path) { return m_classifier.load(path); }

    std::vector<VisionRect> Detect(const CVisionImage& frame, const Detection& detection) override
    {
        return RunLibrary(
            [&]
            {
                std::vector<cv::Rect> objects;
                // The one minimum size serves as both width and height, and no largest size is
                // given, so big objects are not limited.
                m_classifier.detectMultiScale(
                    AsLibraryImage(frame), objects, detection.scaleFactor,
                    detection.minimumNeighbours, detection.flags,
                    cv::Size(detection.minimumSize, detection.minimumSize));
                std::vector<VisionRect> found;
                for (const cv::Rect& object : objects)
                    found.push_back({object.x, object.y, object.width, object.height});
                return found;
            });
    }

private:
    cv::CascadeClassifier m_classifier;
};

// Writes colour video only: the file is opened for three-channel frames, and Write brings other
// frames to that form first.
class OpenCvVideoWriter : public IVisionVideoWriter
{
public:
    // Returns false if the library cannot open the file. OpenVideoWriter then drops the object, so
    // Write is reached only with an open file.
    bool Open(const std::string& path, int32_t codec, double frameRate, int32_t width,
              int32_t height)
    {
        return m_writer.open(path, codec, frameRate, cv::Size(width, height), true);
    }
    ~OpenCvVideoWriter() override { m_writer.release(); }

    void Write(const CVisionImage& frame) override
    {
        RunLibrary(
            [&]
            {
                const cv::Mat image = AsLibraryImage(frame);
                // Three channels go out as they are. One channel is spread over three, and
                // anything else is taken as four channels whose last is dropped.
                if (image.channels() == 3)
                {
                    m_writer.write(image);
                    return;
                }
                cv::Mat colour;
                cv::cvtColor(image, colour,
                             image.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
                m_writer.write(colour);
            });
    }

private:
    cv::VideoWriter m_writer;
};

class OpenCvCamera : public ICamera
{
public:
    // Takes over a capture that OpenCamera has already opened, and nothing here checks that again.
    explicit OpenCvCamera(std::unique_ptr<cv::VideoCapture> capture) : m_capture(std::move(capture))
    {
    }
    // The camera's buffer is copied into a frame of its own: the next grab may reuse it.
    bool Read(CVisionImage& frame) override
    {
        // False means that no picture came, and the caller's frame is then left as it was if the
        // read failed or was empty.
        return RunLibrary(
            [&]
            {
                cv::Mat image;
                if (!m_capture->read(image) || image.empty())
                    return false;
                frame = FromLibraryImage(image);
                return !frame.IsEmpty();
            });
    }
    void Set(Property property, double value) override
    {
        // The property goes to the library as its number, so the values of Property must be the
        // library's own identifiers.
        RunLibrary([&] { m_capture->set(property, value); });
    }

private:
    std::unique_ptr<cv::VideoCapture> m_capture;
};

// Keeps no data of its own: the filters work on local images, and the state of tracking, motion,
// video and cameras lives in the objects its factory methods hand to the caller.
class OpenCvVisionLibrary : public IVisionLibrary
{
public:
    // The result is built in a separate image and assigned at the end, so output may be the same
    // object as frame. The library wants each kernel side odd, or zero to have it derived from the
    // sigma.
    void GaussianBlur(const CVisionImage& frame, CVisionImage& output, int kernelWidth,
                      int kernelHeight, double sigmaX, double sigmaY) override
    {
        RunLibrary(
            [&]
            {
                cv::Mat result;
                cv::GaussianBlur(AsLibraryImage(frame), result, cv::Size(kernelWidth, kernelHeight),
                                 sigmaX, sigmaY, cv::BORDER_REFLECT_101);
                output = FromLibraryImage(result);
            });
    }

    // Edges are found on one channel, so colour input is turned grey first. The library accepts an
    // aperture of 3, 5 or 7.
    void Canny(const CVisionImage& frame, CVisionImage& output, double firstThreshold,
               double secondThreshold, int aperture) override
    {
        RunLibrary(
            [&]
            {
                const cv::Mat input = AsLibraryImage(frame);
                cv::Mat grey;
                if (input.channels() > 1)
                    cv::cvtColor(input, grey, cv::COLOR_BGR2GRAY);
                else
                    grey = input;
                cv::Mat edges;
                // The false picks the cheaper gradient size, the sum of both absolute parts: 3 and
                // 4 give 7, not 5. Thresholds have to be chosen for that scale.
                cv::Canny(grey, edges, firstThreshold, secondThreshold, aperture, false);
                output = FromLibraryImage(edges);
            });
    }

    ColourRegions DetectColour(const CVisionImage& frame, const int first[3], const int last[3],
                               int minimumArea, CVisionImage& mask) override
    {
        return RunLibrary([&] { return FindColourRegions(frame, first, last, minimumArea, mask); });
    }

    CVisionImage Mirror(const CVisionImage& frame) override
    {
        return RunLibrary(
            [&]
            {
                cv::Mat mirrored;
                // The 1 swaps left and right: in a picture 640 wide, column 0 goes to column 639.
                cv::flip(AsLibraryImage(frame), mirrored, 1);
                return FromLibraryImage(mirrored);
            });
    }

    std::unique_ptr<IVisionCamShift> NewCamShift() override
    {
        return std::make_unique<COpenCvCamShift>();
    }

    std::unique_ptr<IVisionMotionHistory> NewMotionHistory() override
    {
        return std::make_unique<COpenCvMotionHistory>();
    }

    // Gives null for an empty path, for a file the classifier does not accept and for an exception
    // of the library, so the caller has one test for all three.
    std::unique_ptr<IVisionCascade> LoadCascade(const std::string& path) override
    {
        auto cascade = std::make_unique<OpenCvCascade>();
        try
        {
            if (!path.empty() && cascade->Load(path))
                return cascade;
        }
        catch (const cv::Exception&)
        {
        }
        return nullptr;
    }

    // A refusal by the library gives null, and the unopened writer is destroyed on return. Unlike
    // in LoadCascade, exceptions are left to RunLibrary.
    std::unique_ptr<IVisionVideoWriter> OpenVideoWriter(const std::string& path, int32_t codec,
                                                        double frameRate, int32_t width,
                                                        int32_t height) override
    {
        auto writer = std::make_unique<OpenCvVideoWriter>();
        const bool opened =
            RunLibrary([&] { return writer->Open(path, codec, frameRate, width, height); });
        if (!opened)
            return nullptr;
        return writer;
    }

    std::unique_ptr<ICamera> OpenCamera(int index) override
    {
        auto capture = std::make_unique<cv::VideoCapture>();
        try
        {
            // Only the Video4Linux backend is tried, so the index counts that system's devices.
            // Failure and exception both end in null.
            if (!capture->open(index, cv::CAP_V4L2) || !capture->isOpened())
                return nullptr;
        }
        catch (const cv::Exception&)
        {
            return nullptr;
        }
        return std::make_unique<OpenCvCamera>(std::move(capture));
    }

    void ShowImage(const std::string& window, const CVisionImage& frame) override
    {
        RunLibrary(
            [&]
            {
                // Does nothing if a window of this name exists, so repeated calls show successive
                // frames in the same window.
                cv::namedWindow(window, cv::WINDOW_AUTOSIZE);
                cv::imshow(window, AsLibraryImage(frame));
                // Lets the window paint: nothing else runs the library's window events.
                cv::pollKey();
            });
    }

    // May be called for a window that was never opened or that the user has closed: the library's
    // exception ends here.
    void CloseImageWindow(const std::string& window) override
    {
        try
        {
            cv::destroyWindow(window);
            // Runs the library's window events, which take the window off the screen.
            cv::pollKey();
        }
        catch (const cv::Exception&)
        {
            // The window is gone already.
        }
    }

private:
    // A region of the mask: its outer contour and its area less its holes'.
    struct Region
    {
        // Index into both the contours and the hierarchy, valid only while those two stay
        // unchanged.
        int outer;
        double area;
    };

    // Turns the colour range into a cleaned mask, splits it into regions, drops the small ones,
    // measures the largest and draws all that are left. Box and centre describe the largest region
    // alone, while count and picture cover every region kept. With none kept, box and centre stay
    // as ColourRegions sets them and the picture is black.
    static ColourRegions FindColourRegions(const CVisionImage& frame, const int first[3],
                                           const int last[3], int minimumArea,
                                           CVisionImage& maskImage)
    {
        cv::Mat hsv;
        cv::cvtColor(AsLibraryImage(frame), hsv, cv::COLOR_BGR2HSV);
        cv::Mat mask;
        // Both bounds are inclusive, and 8-bit hue runs from 0 to 179. A channel whose first value
        // is above its last matches nothing, so a hue range cannot wrap past 179.
        cv::inRange(hsv, cv::Scalar(first[0], first[1], first[2]),
                    cv::Scalar(last[0], last[1], last[2]), mask);
        hsv.release();
        // Closing joins parts with narrow gaps: each side grows by 5 pixels and shrinks again, so
        // a gap up to 10 wide is filled. The anchor in the middle keeps the shape in place.
        cv::morphologyEx(
            mask, mask, cv::MORPH_CLOSE,
            cv::getStructuringElement(cv::MORPH_RECT, cv::Size(11, 11), cv::Point(5, 5)));
        // A pixel stays set if at least 85 of the 169 around it are set, which removes specks and
        // smooths edges.
        cv::medianBlur(mask, mask, 13);

        // Regions: each outer contour with its holes (two-level hierarchy).
        std::vector<std::vector<cv::Point>> contours;
        std::vector<cv::Vec4i> hierarchy;
        // Every border pixel is kept, which the centre below relies on: with only the corner
        // points, the mean would lean towards the more ragged side.
        cv::findContours(mask, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
        std::vector<Region> regions;
        // Entry 0 of a hierarchy item is the next contour on the same level and entry 2 the first
        // hole, with -1 for none. The size test covers a mask without contours.
        for (int outer = 0; outer >= 0 && outer < int(contours.size()); outer = hierarchy[outer][0])
        {
            double area = cv::contourArea(contours[outer]);
            // An outer area of 400 with holes of 50 and 30 counts as 320, and that is what the
            // minimum is compared with.
            for (int hole = hierarchy[outer][2]; hole >= 0; hole = hierarchy[hole][0])
                area -= cv::contourArea(contours[hole]);
            if (area >= double(minimumArea))
                regions.push_back({outer, area});
        }

        ColourRegions found;
        if (!regions.empty())
        {
            const Region* largest = &regions.front();
            // Strictly greater, so of equal regions the first one wins.
            for (const Region& region : regions)
                if (region.area > largest->area)
                    largest = &region;
            const std::vector<cv::Point>& points = contours[largest->outer];
            int minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
            double sumX = 0, sumY = 0;
            for (const cv::Point& point : points)
            {
                minX = std::min(minX, point.x);
                maxX = std::max(maxX, point.x);
                minY = std::min(minY, point.y);
                maxY = std::max(maxY, point.y);
                sumX += point.x;
                sumY += point.y;
            }
            // Width and height are distances between the outermost pixels: columns 10 to 19 give
            // 9.
            found.box = {minX, minY, maxX - minX, maxY - minY};
            // The mean of the border points, not of the filled area, cut to a whole number: 11.75
            // becomes 11.
            found.centreX = int32_t(sumX / double(points.size()));
            found.centreY = int32_t(sumY / double(points.size()));
        }

        cv::Mat drawn = cv::Mat::zeros(mask.size(), CV_8UC4);
        // Level 1 takes in the holes of each region, which therefore stay black inside the white.
        for (const Region& region : regions)
            cv::drawContours(drawn, contours, region.outer, cv::Scalar(255, 255, 255, 0),
                             cv::FILLED, cv::LINE_8, hierarchy, 1);
        maskImage = FromLibraryImage(drawn);
        found.count = int32_t(regions.size());
        return found;
    }
};

} // namespace

VELMORANT_COMPANION_VERSION_EXPORT

extern "C" __attribute__((visibility("default"))) IVisionLibrary* VelmorantVisionLibrary()
{
    // Built at the first call and never destroyed, so the pointer stays valid even while the
    // process shuts down. Callers share this one object and must not delete it.
    static OpenCvVisionLibrary& library = *new OpenCvVisionLibrary;
    return &library;
}
