#include "media/vision/InstColorDetect.h"

#include "engine/AudioEngineLock.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "media/vision/VisionLibrary.h"
#include "primitives/gui/InputValues.h"

#include <cmath>

namespace
{

enum ColorDetectOutput
{
    kColourOutMask,
    kColourOutBox,
    kColourOutCount,
    kColourOutCentreX,
    kColourOutCentreY,
};

} // namespace

CInstColorDetect::CInstColorDetect(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVProcessor(kTypeId, parent, position)
{
}

platform::RectF* CInstColorDetect::R2L_GetArea(int32_t, int)
{
    return OptionalAnswer(GetSynth(), m_boxes, m_results.box,
                          [this] { return m_results.count > 0; });
}

int32_t CInstColorDetect::R2L_GetInt(int32_t, int index)
{
    const Results results = m_paintedResults.Read(GetSynth(), [this] { return m_results; });
    switch (index)
    {
    case kColourOutCount:
        return results.count;
    case kColourOutCentreX:
        return results.centreX;
    case kColourOutCentreY:
        return results.centreY;
    default:
        return 0;
    }
}

CInstColorDetect::ChannelRange CInstColorDetect::RangeOf(int channel, float lower, float upper)
{
    // The lower bound is inclusive and the upper one, raised by 1, exclusive, on the 8-bit
    // scale: the whole values from the first at or above the lower to the last below the upper.
    const double scale = channel == 0 ? 0.5 : 1.0;
    const double low = std::ceil(double(lower) * scale);
    const double high = std::ceil(double(upper) * scale + 1.0) - 1.0;
    auto clamp = [](double value) { return int(std::fmax(-1.0, std::fmin(256.0, value))); };
    return {clamp(low), clamp(high)};
}

CInstOpenCVProcessor::OutsideStep CInstColorDetect::PrepareOutsideStep(const CVisionImage&,
                                                                       int32_t stepPassId)
{
    struct Bounds
    {
        int first[3];
        int last[3];
        int32_t minimumArea;
    } bounds{};
    {
        // The bounds are read, and the results written, under the audio mutex, which the
        // audio thread holds while it reads them.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        const FloatArray* lower = InputFloatArray(*this, 1, stepPassId);
        const FloatArray* upper = InputFloatArray(*this, 2, stepPassId);
        bounds.minimumArea = InputInt(*this, 3, stepPassId);
        if (lower == nullptr || upper == nullptr || lower->size() < 3 || upper->size() < 3)
        {
            m_results.count = 0;
            m_results.centreX = 0;
            m_results.centreY = 0;
            return {};
        }
        for (int channel = 0; channel < 3; ++channel)
        {
            const ChannelRange range = RangeOf(channel, (*lower)[channel], (*upper)[channel]);
            bounds.first[channel] = range.first;
            bounds.last[channel] = range.last;
        }
    }
    // The results change only once the library's work has succeeded, in the later pass (the
    // component is reached only there, while it lives): a step the library abandons leaves
    // them as they were.
    return [this, bounds](const CVisionImage& frame, CVisionImage& output) -> StepResults
    {
        const IVisionLibrary::ColourRegions regions = LoadedVisionLibrary().DetectColour(
            frame, bounds.first, bounds.last, bounds.minimumArea, output);
        return [this, regions]
        {
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            m_results = {{float(regions.box.x), float(regions.box.y), float(regions.box.width),
                          float(regions.box.height)},
                         regions.count,
                         regions.centreX,
                         regions.centreY};
            return true;
        };
    };
}

bool CInstColorDetect::Apply(const CVisionImage&, CVisionImage&, int32_t)
{
    // The step ends here only when PrepareOutsideStep found the bounds missing and set the
    // results to 0.
    return false;
}

void CInstColorDetect::TriggerResults(int32_t stepPassId)
{
    for (int output : {kColourOutBox, kColourOutCount, kColourOutCentreX, kColourOutCentreY})
        TriggerOutput(*this, output, stepPassId);
}
