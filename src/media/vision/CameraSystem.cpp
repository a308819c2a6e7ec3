#include "media/vision/CameraSystem.h"

#include <opencv2/videoio.hpp>

#include <atomic>

namespace
{

class LibraryCamera : public ICamera
{
public:
    explicit LibraryCamera(std::unique_ptr<cv::VideoCapture> capture)
        : m_capture(std::move(capture))
    {
    }
    bool Read(cv::Mat& frame) override { return m_capture->read(frame) && !frame.empty(); }
    void Set(Property property, double value) override { m_capture->set(property, value); }

private:
    std::unique_ptr<cv::VideoCapture> m_capture;
};

class LibraryCameraSystem : public ICameraSystem
{
public:
    std::unique_ptr<ICamera> Open(int index) override
    {
        auto capture = std::make_unique<cv::VideoCapture>();
        try
        {
            if (!capture->open(index, cv::CAP_V4L2) || !capture->isOpened())
                return nullptr;
        }
        catch (const cv::Exception&)
        {
            return nullptr;
        }
        return std::make_unique<LibraryCamera>(std::move(capture));
    }
};

ICameraSystem& LibrarySystem()
{
    static LibraryCameraSystem& system = *new LibraryCameraSystem;
    return system;
}

std::atomic<ICameraSystem*> g_installed{nullptr};

} // namespace

ICameraSystem& GetCameraSystem()
{
    ICameraSystem* installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : LibrarySystem();
}

ICameraSystem* SetCameraSystem(ICameraSystem* system)
{
    ICameraSystem* previous = g_installed.exchange(system, std::memory_order_acq_rel);
    return previous != nullptr ? previous : &LibrarySystem();
}
