#pragma once
// The base of the frame-in, frame-out vision components. Input 0 is the frame, output 0 the
// processed frame, answered both as a vision image and as a bitmap of it. A trigger at input
// 0 runs one step and then triggers output 0 with the trigger's pass id; a value request that
// finds no output image runs a step first (once per pass id) when the component processes on
// demand. Parameter inputs are read during a step under a fresh pass id, and the extra outputs
// are triggered with it, after the new output image is in place and before output 0.
//
// The GUI thread (or a thread that holds the GUI lock) owns the output and replaces it whole at
// a step. A value request on the audio thread answers nothing; one of another thread answers
// the output in place at its request, kept for that thread until it asks again, and leaves a
// step on demand to the component's next tick.
//
// A component whose step is library work (a blur, an edge search, a colour or motion
// detection) answers that work in PrepareOutsideStep: the pass reads the parameters and copies
// the frame, the work runs outside every pass (on the GUI thread after its pass, holding no
// lock), and a later pass puts the output and the step's results in place and triggers the
// outputs, output 0 with a fresh pass id. Without an engine the step runs at once.
//
// A step writes a new image, which replaces the output image only when the step succeeds: a
// library error abandons the step (outputs stay as they were) and is reported, and a frame of
// another size or type gets an output image of its own size.

#include "engine/OutsidePass.h"
#include "graph/PublishedValue.h"
#include "media/vision/InstOpenCVBase.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace platform
{
class Bitmap;
}

class CInstOpenCVProcessor : public CInstOpenCVBase
{
public:
    CInstOpenCVProcessor(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstOpenCVProcessor() override;

    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;
    void* R2L_GetImage(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // Delivers the deferred triggers, then runs a step that a request of another thread asked
    // for.
    void Tick() override;

    // One processing step: the frame of input 0, Apply, the new output image and its bitmap,
    // then TriggerResults. Without a frame the output image and bitmap are dropped. A library
    // error abandons the step: nothing changes and nothing is triggered, not even output 0.
    virtual void Process(int32_t passId);
    // Whether a value request that finds no output image runs a step.
    virtual bool ProcessOnDemand();
    // The component's own operation on a frame. The output starts as a zeroed four-channel
    // image of the frame's size, which the operation may fill or replace. The pass id is the
    // step's fresh one, for reading parameter inputs. False keeps the previous output image
    // and triggers nothing.
    virtual bool Apply(const CVisionImage& input, CVisionImage& output, int32_t stepPassId);
    // What a step's work puts in place in the later pass besides the output image, run only
    // while the component lives: false keeps the output image as it was and triggers no
    // result, as Apply's false. Empty: the output image alone.
    using StepResults = std::function<bool()>;
    // The library work of a step, with the parameters read in the pass: it reads the frame and
    // writes the output (a zeroed four-channel image of the frame's size, which it may
    // replace), and touches nothing of the component but what it answers to run in the later
    // pass.
    using OutsideStep = std::function<StepResults(const CVisionImage& input, CVisionImage& output)>;
    // Reads the parameters with the step's pass id and answers the work to run outside every
    // pass; empty (the base) runs Apply in the pass.
    virtual OutsideStep PrepareOutsideStep(const CVisionImage& input, int32_t stepPassId);
    // After a successful step: triggers the outputs other than 0 that carry results.
    virtual void TriggerResults(int32_t stepPassId);

    // For the output's owner.
    const CVisionImage* GetOutputImage() const;
    const platform::Bitmap* GetOutputBitmap() const;

protected:
    // Replaces the output image (null drops it) and its bitmap.
    void SetOutputImage(std::unique_ptr<CVisionImage> image);

    // Process, then output 0 with the pass id unless the step was abandoned.
    void RunFrameStep(int32_t passId);

private:
    bool RunStep(int32_t passId);

    struct COutsideStepInput
    {
        CVisionImage frame;
        OutsideStep step;
    };
    struct COutsideStepResult
    {
        std::unique_ptr<CVisionImage> image;
        StepResults results;
        std::optional<std::string> error;
    };
    static COutsideStepResult RunOutsideStep(COutsideStepInput& input);
    static COutsideStepResult RunStepOn(const CVisionImage& frame, const OutsideStep& step);
    // A later pass: the output of a step run outside, or its error.
    void TakeOutsideStep(COutsideStepResult& result);
    // The output and results of the step in place and the results triggered; false when the
    // step ended in a library error (reported), which leaves everything as it was.
    bool PutStepInPlace(COutsideStepResult& result, int32_t stepPassId);

    // The output image and the bitmap of it, replaced together.
    struct COutput
    {
        std::unique_ptr<CVisionImage> image;
        std::unique_ptr<platform::Bitmap> bitmap;
    };
    // The output, or null, and on the owner's thread whether it wants a step on demand.
    COutput* OutputForRequest(int32_t passId);

    CPublishedValue<COutput> m_output;
    // A request of another thread found no output: the next tick runs a step.
    std::atomic<bool> m_demanded{false};
    // The pass id of the last step a value request ran.
    int32_t m_demandPassId = -1;
    // The last step ended in a library error: output 0 is not triggered for it.
    bool m_stepAbandoned = false;
    // The last step went outside the pass: its outputs are triggered when it is done.
    bool m_stepOutside = false;
    // The step runs for a trigger of input 0, which output 0 follows.
    bool m_frameStep = false;
    COutsidePassWork<COutsideStepInput, COutsideStepResult> m_outsideStep;
};
