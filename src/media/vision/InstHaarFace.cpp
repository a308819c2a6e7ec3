/*
 * Looks for objects in a frame with a cascade classifier and answers their number and the first
 * one's box. A frame trigger makes Detect gather the inputs into a request, RunDetection loads the
 * cascade if needed and searches outside the component, and TakeDetection publishes the results
 * under the audio mutex. The cascade lives in a holder shared with the requests, so it is kept
 * from one detection to the next.
 */
#include "media/vision/InstHaarFace.h"

#include "engine/AudioEngineLock.h"
#include "engine/Paths.h"
#include "graph/OutputTrigger.h"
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
    : CInstOpenCVBase(kTypeId, parent, position), m_cascade(std::make_shared<CascadeHolder>()),
      m_detect(&RunDetection, [this](DetectResult& result) { TakeDetection(result); })
{
}

CInstHaarFace::~CInstHaarFace() = default;

// The flags are separate bits and combine freely: pruning with rough search gives 1 | 8 = 9.
int CInstHaarFace::DetectionFlags(bool cannyPruning, bool biggestObject, bool roughSearch)
{
    return (cannyPruning ? kDoCannyPruning : 0) | (biggestObject ? kFindBiggestObject : 0) |
           (roughSearch ? kDoRoughSearch : 0);
}

void CInstHaarFace::L2R_TriggerId(int32_t, int index)
{
    if (index != kHaarInFrame || DeferToGuiThread(index))
        return;
    // Without a synth nothing is detected, and the library is not even checked for.
    if (GetSynth() != nullptr &&
        VisionLibraryChecked(index, [this, index] { L2R_TriggerId(NewPassId(), index); }))
        Detect();
}

platform::RectF* CInstHaarFace::R2L_GetArea(int32_t, int)
{
    // The count guards the box: TakeDetection leaves the old box in place when nothing is found,
    // and a count of 0 keeps it from being answered.
    return OptionalAnswer(GetSynth(), m_boxes, m_box, [this] { return m_count > 0; });
}

int32_t CInstHaarFace::R2L_GetInt(int32_t, int index)
{
    return index == 1 ? m_paintedCount.Read(GetSynth(), [this] { return m_count; }) : 0;
}

void CInstHaarFace::Detect()
{
    const int32_t passId = NewPassId();
    InputFrame frame = GetInputFrame(kHaarInFrame, passId);
    if (frame.image == nullptr)
        return;
    DetectRequest request;
    request.path = NativePath(InputString(*this, kHaarInCascade, passId));
    // A negative size counts as 0.
    request.detection.minimumSize = std::max(0, InputInt(*this, kHaarInMinimumSize, passId));
    request.detection.flags = DetectionFlags(InputBoolean(*this, kHaarInCannyPruning, passId),
                                             InputBoolean(*this, kHaarInBiggestObject, passId),
                                             InputBoolean(*this, kHaarInRoughSearch, passId));
    // May be null; RunDetection then cannot load a cascade and answers without one.
    request.library = GetVisionLibrary();
    request.cascade = m_cascade;
    // The search runs after the pass has ended, so it gets its own pixels, cloned only when the
    // frame is borrowed.
    request.frame = frame.owned ? std::move(*frame.owned) : frame.image->Clone();
    m_detect.RequestOrRunAtOnce(GetSynth(), std::move(request));
}

CInstHaarFace::DetectResult CInstHaarFace::RunDetection(DetectRequest& request)
{
    const CSlowStep slow("vision step");
    DetectResult result;
    result.detection = request.detection;
    // A file of a kind the library cannot read is tried again at the next frame.
    std::unique_ptr<IVisionCascade>& cascade = request.cascade->cascade;
    // Loading is tried only while the holder is empty; once a cascade is held, the request's path
    // is not used.
    if (!cascade && request.library != nullptr)
        cascade = request.library->LoadCascade(request.path);
    result.hasCascade = cascade != nullptr;
    // Returns a count of 0 and no error, so TakeDetection still clears the old count and triggers
    // the outputs.
    if (!cascade)
        return result;
    try
    {
        const std::vector<VisionRect> objects = cascade->Detect(request.frame, request.detection);
        result.count = int32_t(objects.size());
        // Only the first rectangle becomes the box, however many are counted: three objects give
        // count 3 and the box of objects[0].
        if (!objects.empty())
            result.box = platform::RectF{float(objects[0].x), float(objects[0].y),
                                         float(objects[0].width), float(objects[0].height)};
    }
    catch (const CVisionError& error)
    {
        result.error = error.what();
    }
    return result;
}

void CInstHaarFace::TakeDetection(const DetectResult& result)
{
    // Stored before the error check, since a search can fail although its cascade was loaded.
    m_hasCascade = result.hasCascade;
    // A failed search leaves the earlier count and box in place and triggers no output.
    if (result.error)
    {
        ReportOpenCvError(CVisionError(*result.error));
        return;
    }
    {
        // Under the audio mutex, which the audio thread holds while it reads the results.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        // Settings, count and box change under one lock, so the audio thread cannot pair a new
        // count with an old box.
        m_detection = result.detection;
        m_count = result.count;
        if (result.box)
            m_box = *result.box;
    }
    // Triggered after the guard's scope has closed, so the outputs do not run under this lock.
    const int32_t passId = NewPassId();
    TriggerOutput(*this, 0, passId);
    TriggerOutput(*this, 1, passId);
}
