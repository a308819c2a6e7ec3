#include "media/vision/InstWebCam.h"

#include "graph/OutputTrigger.h"
#include "hardware/DriverChecks.h"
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
    : CInstOpenCVProcessor(kTypeId, parent, position)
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
    switch (index)
    {
    case kCameraInOpen:
        if (!m_camera && CheckOpenCvDlls(true, true))
        {
            try
            {
                m_camera = GetCameraSystem().Open(InputInt(*this, kCameraInIndex, passId));
                if (m_camera)
                    m_camera->Set(ICamera::kConvertRgb, 1.0);
            }
            catch (const CVisionError& error)
            {
                // A camera the library fails to set up stays closed.
                ReportOpenCvError(error);
                m_camera.reset();
            }
        }
        break;
    case kCameraInClose:
        SetOutputImage(nullptr);
        m_camera.reset();
        break;
    case kCameraInGrab:
        Process(passId);
        if (GetOutputImage() != nullptr && m_camera)
            TriggerOutput(*this, 0, passId);
        break;
    default:
        break;
    }
}

bool CInstWebCam::Grab(CVisionImage& frame)
{
    return m_camera->Read(frame) && !frame.IsEmpty();
}

void CInstWebCam::Process(int32_t passId)
{
    if (!CheckOpenCvDlls(true, true) || !m_camera)
        return;
    try
    {
        SetOutputImage(TakeFrame(passId));
    }
    catch (const CVisionError& error)
    {
        // As a grab that finds no frame.
        ReportOpenCvError(error);
        SetOutputImage(nullptr);
    }
}

std::unique_ptr<CVisionImage> CInstWebCam::TakeFrame(int32_t passId)
{
    CVisionImage frame;
    if (!Grab(frame))
    {
        // The camera is lost: it is released first, so that a camera still attached (often the
        // same device) can be opened again, then any camera takes its place.
        m_camera.reset();
        m_camera = GetCameraSystem().Open(kAnyCamera);
        if (m_camera)
        {
            m_camera->Set(ICamera::kConvertRgb, 1.0);
            m_camera->Set(ICamera::kFrameWidth, kReplacementWidth);
            m_camera->Set(ICamera::kFrameHeight, kReplacementHeight);
        }
        if (!m_camera || !Grab(frame))
            return nullptr;
    }
    if (InputBoolean(*this, kCameraInMirror, passId))
    {
        // A failed flip is reported and the frame goes on unmirrored.
        try
        {
            frame = LoadedVisionLibrary().Mirror(frame);
        }
        catch (const CVisionError& error)
        {
            ReportOpenCvError(error);
        }
    }
    return std::make_unique<CVisionImage>(std::move(frame));
}
