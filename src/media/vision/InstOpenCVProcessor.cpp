/*
 * Runs a component's operation on a frame and publishes the new image together with its bitmap. A
 * trigger enters through RunFrameStep, a value request through OutputForRequest or the next Tick,
 * and both reach RunStep by way of Process. RunStep either calls Apply in the pass or hands the
 * work of PrepareOutsideStep to m_outsideStep, whose result comes back through TakeOutsideStep.
 * The flags m_frameStep, m_stepOutside and m_stepAbandoned tell RunFrameStep whether output 0 is
 * to be triggered now.
 */
#include "media/vision/InstOpenCVProcessor.h"

#include "graph/OutputTrigger.h"
#include "media/vision/ImageConversion.h"
#include "media/vision/VisionLibrary.h"
#include "platform/AudioThread.h"
#include "platform/draw/Bitmap.h"

CInstOpenCVProcessor::CInstOpenCVProcessor(int16_t typeCode, CInstCustom* parent,
                                           platform::PointF position)
    : CInstOpenCVBase(typeCode, parent, position),
      m_outsideStep(&RunOutsideStep,
                    [this](COutsideStepResult& result) { TakeOutsideStep(result); })
{
}

CInstOpenCVProcessor::~CInstOpenCVProcessor() = default;

CInstOpenCVProcessor::COutput* CInstOpenCVProcessor::OutputForRequest(int32_t passId)
{
    // The owner replaces the output at any step: the audio thread gets none, and another thread
    // the output in place, which stays its own until it asks again.
    if (platform::IsAudioThread())
        return nullptr;
    if (!HoldsGuiState())
    {
        COutput* output = m_output.Read();
        if (output == nullptr && ProcessOnDemand())
            m_demanded.store(true, std::memory_order_relaxed);
        return output;
    }
    // IsNewPass comes last, so that a pass id is used up only when a step is really wanted.
    // Without it, a frame input that gives nothing would be asked again by each request of the
    // same pass.
    if (m_output.Get() == nullptr && ProcessOnDemand() && IsNewPass(passId, m_demandPassId))
        Process(passId);
    // Read again after Process, and still null when there was no frame or the work went outside
    // the pass.
    return m_output.Get();
}

platform::Bitmap* CInstOpenCVProcessor::R2L_GetBitmap(int32_t passId, int)
{
    COutput* output = OutputForRequest(passId);
    return output != nullptr ? output->bitmap.get() : nullptr;
}

void* CInstOpenCVProcessor::R2L_GetImage(int32_t passId, int)
{
    COutput* output = OutputForRequest(passId);
    return output != nullptr ? output->image.get() : nullptr;
}

void CInstOpenCVProcessor::L2R_TriggerId(int32_t passId, int index)
{
    if (index == 0 && !DeferToGuiThread(index))
        RunFrameStep(passId);
}

void CInstOpenCVProcessor::Tick()
{
    CInstOpenCVBase::Tick();
    // The exchange takes the demand even if no step follows. The output is checked again because a
    // deferred trigger, delivered just above, may have filled it.
    if (m_demanded.exchange(false, std::memory_order_relaxed) && m_output.Get() == nullptr &&
        ProcessOnDemand())
        Process(NewPassId());
}

const CVisionImage* CInstOpenCVProcessor::GetOutputImage() const
{
    const COutput* output = m_output.Get();
    return output != nullptr ? output->image.get() : nullptr;
}

const platform::Bitmap* CInstOpenCVProcessor::GetOutputBitmap() const
{
    const COutput* output = m_output.Get();
    return output != nullptr ? output->bitmap.get() : nullptr;
}

void CInstOpenCVProcessor::RunFrameStep(int32_t passId)
{
    m_stepAbandoned = false;
    // RunStep sets this flag but does not clear it, so one left by an earlier step would hold back
    // output 0 here.
    m_stepOutside = false;
    m_frameStep = true;
    Process(passId);
    m_frameStep = false;
    if (!m_stepAbandoned && !m_stepOutside)
        TriggerOutput(*this, 0, passId);
}

void CInstOpenCVProcessor::Process(int32_t passId)
{
    m_stepAbandoned = !RunStep(passId);
}

bool CInstOpenCVProcessor::RunStep(int32_t passId)
{
    // Before the library's search has answered, the step runs again in a later pass, as the
    // frame step or the step on demand it is.
    if (m_frameStep)
    {
        // The key 0 differs from the -1 of a step on demand, so that a waiting step of one kind
        // does not replace one of the other.
        if (!VisionLibraryChecked(0, [this] { RunFrameStep(NewPassId()); }))
        {
            // Keeps RunFrameStep from triggering output 0 now; the repeated frame step does it.
            m_stepOutside = true;
            return true;
        }
    }
    else if (!VisionLibraryChecked(-1, [this] { Process(NewPassId()); }))
        return true;
    InputFrame frame = GetInputFrame(0, passId);
    if (frame.image == nullptr)
    {
        // No frame is not an error: true is returned, and a frame step still triggers output 0, so
        // that receivers see the output gone.
        SetOutputImage(nullptr);
        return true;
    }
    // The frame was read under the caller's pass id; parameters and results use this fresh one.
    const int32_t stepPassId = NewPassId();
    if (OutsideStep step = PrepareOutsideStep(*frame.image, stepPassId))
    {
        if (SlowWorkRunsAtOnce(GetSynth()))
        {
            // No copy is needed here, as the frame is used before this call returns.
            COutsideStepResult result = RunStepOn(*frame.image, step);
            return PutStepInPlace(result, stepPassId);
        }
        // The work outlives the pass, so it must own its pixels: a converted bitmap is moved, an
        // upstream image cloned. This must follow PrepareOutsideStep, which still reads the frame.
        CVisionImage copy = frame.owned ? std::move(*frame.owned) : frame.image->Clone();
        m_outsideStep.Request({std::move(copy), std::move(step)});
        m_stepOutside = true;
        return true;
    }
    try
    {
        auto result =
            std::make_unique<CVisionImage>(frame.image->GetWidth(), frame.image->GetHeight(), 4);
        if (!Apply(*frame.image, *result, stepPassId))
            return true;
        SetOutputImage(std::move(result));
    }
    catch (const CVisionError& error)
    {
        ReportOpenCvError(error);
        // False stands for a library error alone; Process turns it into m_stepAbandoned.
        return false;
    }
    TriggerResults(stepPassId);
    return true;
}

CInstOpenCVProcessor::COutsideStepResult
CInstOpenCVProcessor::RunOutsideStep(COutsideStepInput& input)
{
    const CSlowStep slow("vision step");
    return RunStepOn(input.frame, input.step);
}

CInstOpenCVProcessor::COutsideStepResult CInstOpenCVProcessor::RunStepOn(const CVisionImage& frame,
                                                                         const OutsideStep& step)
{
    // A library error is carried as text in the result, so that it is reported in the later pass.
    // The half-written image and the results are dropped with it.
    COutsideStepResult result;
    try
    {
        result.image = std::make_unique<CVisionImage>(frame.GetWidth(), frame.GetHeight(), 4);
        result.results = step(frame, *result.image);
    }
    catch (const CVisionError& error)
    {
        result.image.reset();
        result.results = nullptr;
        result.error = error.what();
    }
    return result;
}

void CInstOpenCVProcessor::TakeOutsideStep(COutsideStepResult& result)
{
    // Results and output 0 share this pass id. Output 0 is triggered for a step on demand too,
    // whose request had no output to answer.
    const int32_t passId = NewPassId();
    if (PutStepInPlace(result, passId))
        TriggerOutput(*this, 0, passId);
}

bool CInstOpenCVProcessor::PutStepInPlace(COutsideStepResult& result, int32_t stepPassId)
{
    if (result.error)
    {
        // The step is abandoned: the outputs stay as they were.
        ReportOpenCvError(CVisionError(*result.error));
        return false;
    }
    // Runs before the output image is replaced and before the triggers, so that receivers find the
    // new values. The first test is needed because calling an empty std::function throws.
    if (result.results && !result.results())
        return true;
    SetOutputImage(std::move(result.image));
    TriggerResults(stepPassId);
    return true;
}

CInstOpenCVProcessor::OutsideStep CInstOpenCVProcessor::PrepareOutsideStep(const CVisionImage&,
                                                                           int32_t)
{
    // An empty function tests false in RunStep, which then takes the Apply path.
    return {};
}

bool CInstOpenCVProcessor::ProcessOnDemand()
{
    return true;
}

bool CInstOpenCVProcessor::Apply(const CVisionImage&, CVisionImage&, int32_t)
{
    return true;
}

void CInstOpenCVProcessor::TriggerResults(int32_t) {}

void CInstOpenCVProcessor::SetOutputImage(std::unique_ptr<CVisionImage> image)
{
    std::shared_ptr<COutput> output;
    if (image)
    {
        output = std::make_shared<COutput>();
        // The bitmap must be made before the move below, which leaves image null. Both are
        // published by one Set, so a reader cannot meet an image with the bitmap of another step.
        output->bitmap = ImageToBitmap(*image);
        output->image = std::move(image);
    }
    m_output.Set(std::move(output));
}
