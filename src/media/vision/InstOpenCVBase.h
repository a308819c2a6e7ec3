#pragma once
// The base of the vision components: they need the image-library driver group and take their
// frames from an image input, which answers either a library image (used as it is, owned
// upstream) or a bitmap (converted into an image of their own for the step).
//
// Image work stays off the audio thread: a trigger that arrives there is handed to the GUI
// thread as a timed event (one waiting per input), which delivers it again with a fresh pass
// id; the events of a component go with it.

#include "graph/Inst.h"

#include <atomic>
#include <memory>

namespace cv
{
class Exception;
class Mat;
} // namespace cv

class CInstOpenCVBase : public CInst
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
    // Delivers a trigger handed over from the audio thread.
    void T_Event(CTimedEventBase* event, int index) override;

    // Asks the input for an image, else for a bitmap; an empty image or bitmap is no frame.
    InputFrame GetInputFrame(int index, int32_t passId);

    // The tags of the timed events that bring triggers from the audio thread: this plus the
    // input's index.
    static constexpr uint16_t kDeferredTriggerTag = 0xF700;

protected:
    // On the audio thread: hands the trigger of the input to the GUI thread and answers true
    // (also when one already waits, or when there is no engine to take it). False elsewhere.
    bool DeferFromAudioThread(int index);

private:
    // One bit per input whose trigger waits in the GUI queue.
    std::atomic<uint32_t> m_deferredInputs{0};
};

// Logs a library error and shows the first one of the process in a message box
// ("OpenCV Error: " and the error's description).
void ReportOpenCvError(const cv::Exception& error);
// Lets the next error show its message box again; for tests.
void ResetOpenCvErrorReport();
