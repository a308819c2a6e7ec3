#include "media/vision/InstImShow.h"

#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverChecks.h"
#include "platform/AudioThread.h"
#include "platform/ui/X11Backend.h"
#include "primitives/gui/InputValues.h"

#include <opencv2/highgui.hpp>

CInstImShow::CInstImShow(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVBase(kTypeId, parent, position)
{
}

CInstImShow::~CInstImShow()
{
    CloseWindow();
}

void CInstImShow::CloseWindow()
{
    if (!m_windowName)
        return;
    try
    {
        cv::destroyWindow(*m_windowName);
        // Runs the library's window events, which take the window off the screen.
        cv::pollKey();
    }
    catch (const cv::Exception&)
    {
        // The window is gone already.
    }
    m_windowName.reset();
}

void CInstImShow::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 0 || DeferFromAudioThread(index))
        return;
    CConnectorIn* input = GetInput(0);
    const auto* image =
        input != nullptr ? static_cast<const cv::Mat*>(input->R2L_GetImage(passId)) : nullptr;
    const std::string name = InputString(*this, 1, passId);
    if (!m_shown && GetSynth() != nullptr && CheckOpenCvDlls(true, true))
        m_shown = std::make_unique<cv::Mat>();
    if (image == nullptr || image->empty() || !m_shown || !platform::DefaultDisplayAnswers())
        return;
    if (name != m_windowName)
        CloseWindow();
    try
    {
        cv::namedWindow(name, cv::WINDOW_AUTOSIZE);
        m_windowName = name;
        // Shared with the upstream image when the library owns its pixels.
        *m_shown = image->u != nullptr ? *image : image->clone();
        m_isShown = true;
        cv::imshow(name, *m_shown);
        // Lets the window paint: nothing else runs the library's window events.
        cv::pollKey();
    }
    catch (const cv::Exception& error)
    {
        ReportOpenCvError(error);
        return;
    }
    TriggerOutput(*this, 0, passId);
}

void* CInstImShow::R2L_GetImage(int32_t, int)
{
    // The GUI thread replaces the shown image at any frame: the audio thread gets none.
    if (platform::IsAudioThread())
        return nullptr;
    return m_isShown ? m_shown.get() : nullptr;
}
