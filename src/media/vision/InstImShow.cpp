/*
 * Shows the frame of a trigger in a library window and then passes the trigger on. A step is moved
 * to the GUI thread if need be, reads the image and the window name, and stops there until the
 * library has been found. It publishes the image for value requests and keeps the window name, by
 * which CloseWindow later closes the window.
 */
#include "media/vision/InstImShow.h"

#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "media/vision/VisionLibrary.h"
#include "platform/AudioThread.h"
#include "platform/ui/X11Backend.h"
#include "primitives/gui/InputValues.h"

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
    // A window was shown: the library is there.
    if (IVisionLibrary* library = GetVisionLibrary())
        library->CloseImageWindow(*m_windowName);
    m_windowName.reset();
}

void CInstImShow::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 0 || DeferToGuiThread(index))
        return;
    CConnectorIn* input = GetInput(0);
    const auto* image =
        input != nullptr ? static_cast<const CVisionImage*>(input->R2L_GetImage(passId)) : nullptr;
    const std::string name = InputString(*this, 1, passId);
    // Latched once found, so later frames skip the check. If the search has not answered yet, the
    // lambda runs the whole step again under a fresh pass id, which reads the inputs anew.
    if (!m_libraryFound && GetSynth() != nullptr &&
        VisionLibraryChecked(index, [this, index] { L2R_TriggerId(NewPassId(), index); }))
        m_libraryFound = true;
    if (image == nullptr || image->IsEmpty() || !m_libraryFound ||
        !platform::DefaultDisplayAnswers())
        return;
    // An unset name differs from every string, even an empty one; CloseWindow then returns at
    // once.
    if (name != m_windowName)
        CloseWindow();
    try
    {
        // Set before the library call, so that a window is still closed later if the call fails
        // after opening it.
        m_windowName = name;
        // Shares the upstream image's pixels.
        auto shown = std::make_shared<CVisionImage>(*image);
        m_shown.Set(shown);
        LoadedVisionLibrary().ShowImage(name, *shown);
    }
    catch (const CVisionError& error)
    {
        ReportOpenCvError(error);
        return;
    }
    TriggerOutput(*this, 0, passId);
}

void* CInstImShow::R2L_GetImage(int32_t, int)
{
    // The owner replaces the shown image at any frame: the audio thread gets none.
    if (platform::IsAudioThread())
        return nullptr;
    return HoldsGuiState() ? m_shown.Get() : m_shown.Read();
}
