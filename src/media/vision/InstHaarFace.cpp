#include "media/vision/InstHaarFace.h"

#include "engine/AudioEngineLock.h"
#include "engine/Paths.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverChecks.h"
#include "primitives/gui/InputValues.h"

namespace
{

// The library's detection flags.
constexpr int kDoCannyPruning = 1;
constexpr int kFindBiggestObject = 4;
constexpr int kDoRoughSearch = 8;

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
    return (cannyPruning ? kDoCannyPruning : 0) | (biggestObject ? kFindBiggestObject : 0) |
           (roughSearch ? kDoRoughSearch : 0);
}

void CInstHaarFace::L2R_TriggerId(int32_t, int index)
{
    if (index != kHaarInFrame || DeferToGuiThread(index))
        return;
    if (CheckOpenCvDlls(true, true) && GetSynth() != nullptr)
        Detect();
}

platform::RectF* CInstHaarFace::R2L_GetArea(int32_t, int)
{
    CRequestLock lock(GetSynth());
    return m_count > 0 ? m_boxes.Answer(GetSynth(), m_box) : nullptr;
}

int32_t CInstHaarFace::R2L_GetInt(int32_t, int index)
{
    CRequestLock lock(GetSynth());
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
    // A file of a kind the library cannot read is tried again at the next frame.
    IVisionLibrary* library = GetVisionLibrary();
    if (!m_cascade && library != nullptr)
        m_cascade = library->LoadCascade(path);
    int32_t count = 0;
    platform::RectF box = m_box;
    if (m_cascade)
    {
        std::vector<VisionRect> objects;
        try
        {
            objects = m_cascade->Detect(*frame.image, detection);
        }
        catch (const CVisionError& error)
        {
            ReportOpenCvError(error);
            return;
        }
        count = int32_t(objects.size());
        if (count > 0)
            box = {float(objects[0].x), float(objects[0].y), float(objects[0].width),
                   float(objects[0].height)};
    }
    {
        // Under the audio mutex, which the audio thread holds while it reads the results.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_detection = detection;
        m_count = count;
        m_box = box;
    }
    TriggerOutput(*this, 0, passId);
    TriggerOutput(*this, 1, passId);
}
