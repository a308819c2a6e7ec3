#include "media/vision/InstOpenCVBase.h"

#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "graph/ConnectorIn.h"
#include "hardware/DriverGroups.h"
#include "media/vision/ImageConversion.h"
#include "platform/AudioThread.h"
#include "platform/Log.h"

#include <opencv2/core.hpp>

#include <atomic>

namespace
{

std::atomic<bool> g_errorShown{false};

} // namespace

CInstOpenCVBase::CInstOpenCVBase(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position)
{
}

CInstOpenCVBase::~CInstOpenCVBase()
{
    if (m_deferredInputs.load(std::memory_order_acquire) != 0)
        if (CSynth* synth = GetSynth())
            synth->CancelTimedEvents(this, true, {});
}

bool CInstOpenCVBase::DeferFromAudioThread(int index)
{
    if (!platform::IsAudioThread())
        return false;
    CSynth* synth = GetSynth();
    if (synth == nullptr || index < 0 || index >= 32)
        return true;
    const uint32_t bit = 1u << index;
    if ((m_deferredInputs.fetch_or(bit, std::memory_order_acq_rel) & bit) != 0)
        return true;
    auto* event = new CTimedEventBase(this, synth->GetTime());
    event->m_tag = uint16_t(kDeferredTriggerTag + index);
    synth->ScheduleGuiEvent(event);
    return true;
}

void CInstOpenCVBase::T_Event(CTimedEventBase* event, int index)
{
    const int input = index - kDeferredTriggerTag;
    if (input < 0 || input >= 32)
    {
        CInst::T_Event(event, index);
        return;
    }
    m_deferredInputs.fetch_and(~(1u << input), std::memory_order_acq_rel);
    L2R_TriggerId(NewPassId(), input);
}

uint32_t CInstOpenCVBase::GetRequiredDllGroups()
{
    return kDllGroupImageProcessing;
}

CInstOpenCVBase::InputFrame CInstOpenCVBase::GetInputFrame(int index, int32_t passId)
{
    InputFrame frame;
    CConnectorIn* input = GetInput(index);
    if (input == nullptr)
        return frame;
    if (const auto* image = static_cast<const cv::Mat*>(input->R2L_GetImage(passId)))
    {
        if (!image->empty())
            frame.image = image;
        return frame;
    }
    if (const platform::Bitmap* bitmap = input->GetBitmap(passId))
    {
        frame.owned = BitmapToImage(*bitmap);
        frame.image = frame.owned.get();
    }
    return frame;
}

void ReportOpenCvError(const cv::Exception& error)
{
    const std::string text = "OpenCV Error: " + error.err;
    platform::Log(text);
    if (!g_errorShown.exchange(true, std::memory_order_relaxed))
        platform::MessageBox(text, "", platform::kMbOk);
}

void ResetOpenCvErrorReport()
{
    g_errorShown.store(false, std::memory_order_relaxed);
}
