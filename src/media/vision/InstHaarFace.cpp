#include "media/vision/InstHaarFace.h"

#include "engine/Paths.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverChecks.h"
#include "primitives/gui/InputValues.h"

#include <opencv2/objdetect.hpp>

namespace
{

enum HaarInput
{
    kHaarInFrame,
    kHaarInCascade,
    kHaarInMinimumSize,
    kHaarInCannyPruning,
    kHaarInBiggestObject,
    kHaarInRoughSearch,
};

} // namespace

struct CInstHaarFace::Cascade
{
    cv::CascadeClassifier classifier;
};

CInstHaarFace::CInstHaarFace(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVBase(kTypeId, parent, position)
{
}

CInstHaarFace::~CInstHaarFace() = default;

bool CInstHaarFace::HasCascade() const
{
    return m_cascade != nullptr;
}

int CInstHaarFace::DetectionFlags(bool cannyPruning, bool biggestObject, bool roughSearch)
{
    return (cannyPruning ? cv::CASCADE_DO_CANNY_PRUNING : 0) |
           (biggestObject ? cv::CASCADE_FIND_BIGGEST_OBJECT : 0) |
           (roughSearch ? cv::CASCADE_DO_ROUGH_SEARCH : 0);
}

void CInstHaarFace::L2R_TriggerId(int32_t, int index)
{
    if (index != kHaarInFrame || DeferFromAudioThread(index))
        return;
    if (CheckOpenCvDlls(true, true) && GetSynth() != nullptr)
        Detect();
}

platform::RectF* CInstHaarFace::R2L_GetArea(int32_t, int)
{
    return m_count > 0 ? &m_box : nullptr;
}

int32_t CInstHaarFace::R2L_GetInt(int32_t, int index)
{
    return index == 1 ? m_count : 0;
}

void CInstHaarFace::Detect()
{
    const int32_t passId = NewPassId();
    InputFrame frame = GetInputFrame(kHaarInFrame, passId);
    if (frame.image == nullptr)
        return;
    const std::string path = NativePath(InputString(*this, kHaarInCascade, passId));
    Detection detection;
    detection.minimumSize = std::max(0, InputInt(*this, kHaarInMinimumSize, passId));
    detection.flags = DetectionFlags(InputBoolean(*this, kHaarInCannyPruning, passId),
                                     InputBoolean(*this, kHaarInBiggestObject, passId),
                                     InputBoolean(*this, kHaarInRoughSearch, passId));
    if (!m_cascade)
    {
        // A file of a kind the library cannot read is tried again at the next frame.
        auto cascade = std::make_unique<Cascade>();
        try
        {
            if (!path.empty() && cascade->classifier.load(path))
                m_cascade = std::move(cascade);
        }
        catch (const cv::Exception&)
        {
        }
    }
    int32_t count = 0;
    platform::RectF box = m_box;
    if (m_cascade)
    {
        std::vector<cv::Rect> objects;
        try
        {
            m_cascade->classifier.detectMultiScale(
                *frame.image, objects, detection.scaleFactor, detection.minimumNeighbours,
                detection.flags, cv::Size(detection.minimumSize, detection.minimumSize));
        }
        catch (const cv::Exception& error)
        {
            ReportOpenCvError(error);
            return;
        }
        count = int32_t(objects.size());
        if (count > 0)
            box = {float(objects[0].x), float(objects[0].y), float(objects[0].width),
                   float(objects[0].height)};
    }
    m_detection = detection;
    m_count = count;
    m_box = box;
    TriggerOutput(*this, 0, passId);
    TriggerOutput(*this, 1, passId);
}
