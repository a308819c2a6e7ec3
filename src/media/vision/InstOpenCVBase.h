#pragma once
// The base of the vision components: they need the image-library driver group and take their
// frames from an image input, which answers either a library image (used as it is, owned
// upstream) or a bitmap (converted into an image of their own for the step).
//
// Image work stays off the audio thread: a trigger that arrives there only marks its input,
// without allocating or locking, and the component's tick on the central 10 ms ticker (GUI
// thread) delivers each marked input again with a fresh pass id. Marks of a component go with
// it.

#include "engine/InstTicker.h"

#include <atomic>
#include <memory>

namespace cv
{
class Exception;
class Mat;
} // namespace cv

class CInstOpenCVBase : public CInstTicker<10>
{
public:
    // The frame of an input for one step: null when there is none. An owned image goes with
    // the holder; an upstream image is only read.
    struct InputFrame
    {
        const cv::Mat* image = nullptr;
        std::unique_ptr<cv::Mat> owned;
    };

    CInstOpenCVBase(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstOpenCVBase() override;

    uint32_t GetRequiredDllGroups() override;
    // Delivers the triggers handed over from the audio thread, in input order.
    void Tick() override;

    // Asks the input for an image, else for a bitmap; an empty image or bitmap is no frame.
    InputFrame GetInputFrame(int index, int32_t passId);

protected:
    // On the audio thread: marks the trigger of the input for the next tick and answers true
    // (also when one already waits). False elsewhere.
    bool DeferFromAudioThread(int index);

private:
    // One bit per input whose trigger waits for the next tick.
    std::atomic<uint32_t> m_deferredInputs{0};
};

// Logs a library error and shows the first one of the process in a message box
// ("OpenCV Error: " and the error's description).
void ReportOpenCvError(const cv::Exception& error);
// Lets the next error show its message box again; for tests.
void ResetOpenCvErrorReport();
