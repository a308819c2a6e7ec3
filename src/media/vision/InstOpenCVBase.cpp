/*
 * Gives the vision components their library check, their input frames and their error report. A
 * step first calls VisionLibraryChecked, then GetInputFrame, which prefers an upstream vision
 * image to a converted bitmap. Library errors end in ReportOpenCvError, whose message box flag is
 * shared by the whole process.
 */
#include "media/vision/InstOpenCVBase.h"

#include "graph/ConnectorIn.h"
#include "hardware/DriverChecks.h"
#include "hardware/DriverGroups.h"
#include "media/vision/ImageConversion.h"
#include "media/vision/VisionLibrary.h"
#include "platform/Log.h"

#include <atomic>

namespace
{

std::atomic<bool> g_errorShown{false};

} // namespace

CInstOpenCVBase::CInstOpenCVBase(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInstAudioDeferred(typeCode, parent, position),
      m_librarySearch(platform::DriverLibrarySet::OpenCv)
{
}

CInstOpenCVBase::~CInstOpenCVBase() = default;

uint32_t CInstOpenCVBase::GetRequiredDllGroups()
{
    return kDllGroupImageProcessing;
}

bool CInstOpenCVBase::VisionLibraryChecked(int key, std::function<void()> again)
{
    // The order matters: the check of the libraries runs only once the search has answered.
    return m_librarySearch.Answered(GetSynth(), key, std::move(again)) &&
           CheckOpenCvDlls(true, true);
}

CInstOpenCVBase::InputFrame CInstOpenCVBase::GetInputFrame(int index, int32_t passId)
{
    InputFrame frame;
    CConnectorIn* input = GetInput(index);
    if (input == nullptr)
        return frame;
    if (const auto* image = static_cast<const CVisionImage*>(input->R2L_GetImage(passId)))
    {
        if (!image->IsEmpty())
            frame.image = image;
        // An empty vision image ends the search: the bitmap is not asked for as well.
        return frame;
    }
    if (const platform::Bitmap* bitmap = input->GetBitmap(passId))
    {
        frame.owned = BitmapToImage(*bitmap);
        // Points into the heap object that owned holds, so it stays valid when the InputFrame is
        // moved.
        frame.image = frame.owned.get();
    }
    return frame;
}

void ReportOpenCvError(const CVisionError& error)
{
    const std::string text = std::string("OpenCV Error: ") + error.what();
    platform::Log(text);
    // The exchange answers the previous value, so of two threads that fail together just one shows
    // the box.
    if (!g_errorShown.exchange(true, std::memory_order_relaxed))
        platform::MessageBox(text, "", platform::kMbOk);
}

void ResetOpenCvErrorReport()
{
    g_errorShown.store(false, std::memory_order_relaxed);
}
