#pragma once
// The regions of a frame whose colour lies in an HSV range: a mask of the regions that are at
// least the minimum area, the number of them, and the box and centre of the largest.
//
// Inputs: 0 Bitmap frame, 1 String lower HSV bound, 2 String upper HSV bound (each read as a
// list of floats: hue in degrees 0 to 360, saturation and value 0 to 255; both ends included),
// 3 Int minimum region area. Outputs: 0 Bitmap region mask, 1 Area box of the largest region,
// 2 Int region count, 3 Int centre x, 4 Int centre y.

#include "graph/RequestLock.h"
#include "media/vision/InstOpenCVProcessor.h"

#include <optional>

class CInstColorDetect : public CInstOpenCVProcessor
{
public:
    static constexpr int16_t kTypeId = 598;
    CInstColorDetect(CInstCustom* parent, platform::PointF position);

    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Bounds missing or shorter than three values end the step with the count and centre at 0
    // and the output image as it was: PrepareOutsideStep answers no step, and Apply keeps the
    // output image.
    bool Apply(const CVisionImage& input, CVisionImage& output, int32_t stepPassId) override;
    // The detection runs outside every pass; its results are put in place in the later pass.
    OutsideStep PrepareOutsideStep(const CVisionImage& input, int32_t stepPassId) override;
    // Outputs 1 to 4 in order.
    void TriggerResults(int32_t stepPassId) override;

    // The inclusive bounds of one channel in the library's 8-bit HSV scale: the hue in half
    // degrees; the first above the last selects nothing.
    struct ChannelRange
    {
        int first;
        int last;
    };
    static ChannelRange RangeOf(int channel, float lower, float upper);

private:
    // What the outputs answer. Written by the GUI thread's step under the audio mutex and read
    // by requests under it, so that the audio thread never reads a box or count the step is
    // writing; each thread but the audio thread reads a box of its own, and a paint reads what
    // it took while the mutex was free (RequestLock.h).
    struct Results
    {
        platform::RectF box{0, 0, 0, 0};
        int32_t count = 0;
        int32_t centreX = 0;
        int32_t centreY = 0;
    };
    Results m_results;
    CThreadAnswers<std::optional<platform::RectF>> m_boxes;
    CPaintKept<Results> m_paintedResults;
};
