#include "media/vision/InstOpenCVProcessor.h"

#include "graph/OutputTrigger.h"
#include "hardware/DriverChecks.h"
#include "media/vision/ImageConversion.h"
#include "media/vision/VisionLibrary.h"
#include "platform/AudioThread.h"
#include "platform/draw/Bitmap.h"

CInstOpenCVProcessor::CInstOpenCVProcessor(int16_t typeCode, CInstCustom* parent,
                                           platform::PointF position)
    : CInstOpenCVBase(typeCode, parent, position)
{
}

CInstOpenCVProcessor::~CInstOpenCVProcessor() = default;

platform::Bitmap* CInstOpenCVProcessor::R2L_GetBitmap(int32_t passId, int)
{
    // The GUI thread replaces the output at any step: the audio thread gets none.
    if (platform::IsAudioThread())
        return nullptr;
    if (!m_outputImage && ProcessOnDemand() && IsNewPass(passId, m_demandPassId))
        Process(passId);
    return m_outputBitmap.get();
}

void* CInstOpenCVProcessor::R2L_GetImage(int32_t passId, int index)
{
    if (platform::IsAudioThread())
        return nullptr;
    R2L_GetBitmap(passId, index);
    return m_outputImage.get();
}

void CInstOpenCVProcessor::L2R_TriggerId(int32_t passId, int index)
{
    if (index == 0 && !DeferToGuiThread(index))
        RunFrameStep(passId);
}

void CInstOpenCVProcessor::RunFrameStep(int32_t passId)
{
    m_stepAbandoned = false;
    Process(passId);
    if (!m_stepAbandoned)
        TriggerOutput(*this, 0, passId);
}

void CInstOpenCVProcessor::Process(int32_t passId)
{
    m_stepAbandoned = !RunStep(passId);
}

bool CInstOpenCVProcessor::RunStep(int32_t passId)
{
    if (!CheckOpenCvDlls(true, true))
        return true;
    InputFrame frame = GetInputFrame(0, passId);
    if (frame.image == nullptr)
    {
        SetOutputImage(nullptr);
        return true;
    }
    const int32_t stepPassId = NewPassId();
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
        return false;
    }
    TriggerResults(stepPassId);
    return true;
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

void CInstOpenCVProcessor::UpdateOutputBitmap()
{
    m_outputBitmap.reset();
    if (m_outputImage)
        m_outputBitmap = ImageToBitmap(*m_outputImage);
}

void CInstOpenCVProcessor::SetOutputImage(std::unique_ptr<CVisionImage> image)
{
    m_outputImage = std::move(image);
    UpdateOutputBitmap();
}
