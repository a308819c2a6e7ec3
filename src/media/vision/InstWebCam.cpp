/*
 * Runs a camera through three kinds of request, close, open and grab, kept as flags in one Steps
 * record instead of a list. The triggers fill a record, Ask adds the shared Device, Join folds it
 * into a record that still waits, and RunSteps carries out what is left, always close, then open,
 * then grab. PutInPlace then publishes the frame and the open state. The static steps reach the
 * camera only through the Device, not through the component.
 */
#include "media/vision/InstWebCam.h"

#include "graph/OutputTrigger.h"
#include "media/vision/CameraSystem.h"
#include "media/vision/VisionLibrary.h"
#include "primitives/gui/InputValues.h"

namespace
{

enum WebCamInput
{
    kCameraInIndex,
    kCameraInOpen,
    kCameraInClose,
    kCameraInGrab,
    kCameraInMirror,
};

constexpr int kAnyCamera = -1;
constexpr double kReplacementWidth = 640;
constexpr double kReplacementHeight = 480;

} // namespace

CInstWebCam::CInstWebCam(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVProcessor(kTypeId, parent, position), m_device(std::make_shared<Device>()),
      m_steps(&RunSteps, [this](Done& done) { PutInPlace(done); })
{
}

CInstWebCam::~CInstWebCam() = default;

bool CInstWebCam::ProcessOnDemand()
{
    return false;
}

void CInstWebCam::L2R_TriggerId(int32_t passId, int index)
{
    if (DeferToGuiThread(index))
        return;
    Steps steps;
    switch (index)
    {
    case kCameraInOpen:
        if (!VisionLibraryChecked(index, [this, index] { L2R_TriggerId(NewPassId(), index); }))
            return;
        steps.open = InputInt(*this, kCameraInIndex, passId);
        break;
    case kCameraInClose:
        steps.close = true;
        break;
    // Process makes its own library check and its own request, so this case returns without
    // reaching Ask.
    case kCameraInGrab:
        Process(passId);
        return;
    default:
        return;
    }
    Ask(std::move(steps));
}

void CInstWebCam::Process(int32_t passId)
{
    if (!VisionLibraryChecked(kCameraInGrab, [this] { Process(NewPassId()); }))
        return;
    Steps steps;
    steps.grab = true;
    steps.mirror = InputBoolean(*this, kCameraInMirror, passId);
    Ask(std::move(steps));
}

void CInstWebCam::Ask(Steps steps)
{
    steps.device = m_device;
    m_steps.RequestJoinedOrRunAtOnce(GetSynth(), std::move(steps), &Join);
}

void CInstWebCam::Join(Steps& waiting, Steps& more)
{
    // RunSteps closes first, so an older open left in place would run after the close meant to
    // cancel it. Waiting {open 0, grab} joined by a close becomes {close}; a later open 1 makes it
    // {close, open 1}.
    if (more.close)
    {
        waiting.close = true;
        waiting.open.reset();
        waiting.grab = false;
    }
    // An open after an open finds the camera open.
    if (more.open && !waiting.open)
        waiting.open = more.open;
    if (more.grab)
    {
        waiting.grab = true;
        // The one frame taken for several grabs follows the mirror setting of the latest.
        waiting.mirror = more.mirror;
    }
}

CInstWebCam::Done CInstWebCam::RunSteps(Steps& steps)
{
    Device& device = *steps.device;
    Done done;
    if (steps.close)
    {
        const CSlowStep slow("camera close");
        device.camera.reset();
        done.closed = true;
    }
    // An open while a camera is open does nothing, even for another index: changing cameras takes
    // a close first.
    if (steps.open && !device.camera)
    {
        const CSlowStep slow("camera open");
        try
        {
            device.camera = GetCameraSystem().Open(*steps.open);
            if (device.camera)
                device.camera->Set(ICamera::kConvertRgb, 1.0);
        }
        catch (const CVisionError& error)
        {
            // A camera the library fails to set up stays closed.
            done.errors.emplace_back(error.what());
            // The camera may have opened and then failed on its setting, so it is released and not
            // kept half set up.
            device.camera.reset();
        }
    }
    if (steps.grab && device.camera)
    {
        const CSlowStep slow("camera grab");
        // Set before the attempt, so a grab that fails still clears the previous frame from the
        // output.
        done.grabbed = true;
        try
        {
            done.frame = TakeFrame(device, steps.mirror, done.errors);
        }
        catch (const CVisionError& error)
        {
            // As a grab that finds no frame.
            done.errors.emplace_back(error.what());
            done.frame.reset();
        }
    }
    // Read last, because a grab can lose the camera or replace it.
    done.open = device.camera != nullptr;
    return done;
}

std::unique_ptr<CVisionImage> CInstWebCam::TakeFrame(Device& device, bool mirror,
                                                     std::vector<std::string>& errors)
{
    auto grab = [&](CVisionImage& frame) { return device.camera->Read(frame) && !frame.IsEmpty(); };
    CVisionImage frame;
    if (!grab(frame))
    {
        // The camera is lost: it is released first, so that a camera still attached (often the
        // same device) can be opened again, then any camera takes its place.
        device.camera.reset();
        device.camera = GetCameraSystem().Open(kAnyCamera);
        if (device.camera)
        {
            device.camera->Set(ICamera::kConvertRgb, 1.0);
            device.camera->Set(ICamera::kFrameWidth, kReplacementWidth);
            device.camera->Set(ICamera::kFrameHeight, kReplacementHeight);
        }
        // The replacement gets one attempt. If it gives no frame it still stays open, so the next
        // grab tries it again.
        if (!device.camera || !grab(frame))
            return nullptr;
    }
    if (mirror)
    {
        // A failed flip is reported and the frame goes on unmirrored.
        try
        {
            frame = LoadedVisionLibrary().Mirror(frame);
        }
        catch (const CVisionError& error)
        {
            errors.emplace_back(error.what());
        }
    }
    return std::make_unique<CVisionImage>(std::move(frame));
}

void CInstWebCam::PutInPlace(Done& done)
{
    for (const std::string& error : done.errors)
        ReportOpenCvError(CVisionError(error));
    m_open = done.open;
    // A close alone clears the output; when a grab ran as well, its frame or null replaces the
    // image below.
    if (done.closed && !done.grabbed)
        SetOutputImage(nullptr);
    if (!done.grabbed)
        return;
    SetOutputImage(std::move(done.frame));
    if (GetOutputImage() != nullptr && m_open)
        TriggerOutput(*this, 0, NewPassId());
}
