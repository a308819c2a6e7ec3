#pragma once
// Finds objects (faces, by the cascade given) in a frame with a Haar classifier cascade and
// answers the first one found and how many. The cascade is loaded from its file once, at the
// first frame that finds it readable; a file the library cannot read gives no objects.
//
// Inputs: 0 Bitmap frame, 1 String cascade file, 2 Int minimum object size in pixels,
// 3 Boolean Canny pruning, 4 Boolean biggest object only, 5 Boolean rough search.
// Outputs: 0 Area first object (none when none is found), 1 Int number of objects. The cascade's
// load and the detection run outside every pass, on a copy of the frame (on the GUI thread
// after the pass, holding no lock); a later pass puts the results in place under the audio
// mutex and triggers the outputs, and each thread but the audio thread reads a box of its own.

#include "engine/OutsidePass.h"
#include "graph/RequestLock.h"
#include "media/vision/InstOpenCVBase.h"
#include "media/vision/VisionLibrary.h"

#include <memory>
#include <optional>
#include <string>

class CInstHaarFace : public CInstOpenCVBase
{
public:
    static constexpr int16_t kTypeId = 596;
    CInstHaarFace(CInstCustom* parent, platform::PointF position);
    ~CInstHaarFace() override;

    void L2R_TriggerId(int32_t passId, int index) override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;

    // The library's detection flags: Canny pruning 1, biggest object 4, rough search 8.
    static int DetectionFlags(bool cannyPruning, bool biggestObject, bool roughSearch);
    // The settings of one detection as the library receives them.
    using Detection = IVisionCascade::Detection;
    const Detection& GetLastDetection() const { return m_detection; }
    // Whether the last detection put in place had its cascade, as the GUI thread wrote it then.
    bool HasCascade() const { return m_hasCascade; }

private:
    // The cascade, loaded and used by the detections alone, one at a time.
    struct CascadeHolder
    {
        std::unique_ptr<IVisionCascade> cascade;
    };
    struct DetectRequest
    {
        CVisionImage frame;
        std::string path;
        Detection detection;
        IVisionLibrary* library = nullptr;
        std::shared_ptr<CascadeHolder> cascade;
    };
    struct DetectResult
    {
        Detection detection;
        bool hasCascade = false;
        int32_t count = 0;
        std::optional<platform::RectF> box;
        std::optional<std::string> error;
    };
    void Detect();
    static DetectResult RunDetection(DetectRequest& request);
    void TakeDetection(const DetectResult& result);

    // What the outputs answer, put in place by the GUI thread's step under the audio mutex; a
    // paint reads what it took while the mutex was free (RequestLock.h).
    platform::RectF m_box{0, 0, 0, 0};
    int32_t m_count = 0;
    CThreadAnswers<std::optional<platform::RectF>> m_boxes;
    CPaintKept<int32_t> m_paintedCount;
    Detection m_detection;
    bool m_hasCascade = false;
    // Reached by the detections alone, which may run on the GUI thread outside the passes.
    std::shared_ptr<CascadeHolder> m_cascade;
    COutsidePassWork<DetectRequest, DetectResult> m_detect;
};
