#include "media/vision/InstVideoSave.h"

#include "engine/Paths.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverChecks.h"
#include "primitives/gui/InputValues.h"

#include <cstdlib>

namespace
{

enum VideoSaveInput
{
    kSaveInFrame,
    kSaveInPath,
    kSaveInCodec,
    kSaveInFrameRate,
    kSaveInStart,
    kSaveInStop,
};

constexpr double kDefaultFrameRate = 30.0;

int32_t CodeOf(const char* text)
{
    return int32_t(uint8_t(text[0])) | int32_t(uint8_t(text[1])) << 8 |
           int32_t(uint8_t(text[2])) << 16 | int32_t(uint32_t(uint8_t(text[3])) << 24);
}

} // namespace

CInstVideoSave::CInstVideoSave(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVBase(kTypeId, parent, position)
{
}

CInstVideoSave::~CInstVideoSave()
{
    Stop();
}

bool CInstVideoSave::IsRecording() const
{
    return m_writer != nullptr;
}

bool CInstVideoSave::R2L_GetBoolean(int32_t, int)
{
    return IsRecording();
}

int32_t CInstVideoSave::FourCharacterCode(const std::string& codec)
{
    if (!codec.empty() && std::atoi(codec.c_str()) == -1)
        return -1;
    if (codec.size() >= 4)
        return CodeOf(codec.c_str());
    return CodeOf("IYUV");
}

std::string CInstVideoSave::RecordingPath(const std::string& path)
{
    if (path.empty())
        return {};
    std::string stem = path;
    const std::string extension = SplitFileExtension(stem);
    if (!extension.empty() && extension != ".avi")
        return {};
    return stem + ".avi";
}

void CInstVideoSave::L2R_TriggerId(int32_t passId, int index)
{
    if (index != kSaveInFrame && index != kSaveInStart && index != kSaveInStop)
        return;
    if (DeferToGuiThread(index) || GetSynth() == nullptr || !CheckOpenCvDlls(true, true))
        return;
    // The recording state goes out with the trigger's own pass id; frames are taken under a
    // fresh one.
    switch (index)
    {
    case kSaveInFrame:
        if (m_writer)
        {
            InputFrame frame = GetInputFrame(kSaveInFrame, NewPassId());
            if (frame.image != nullptr)
                WriteFrame(*frame.image);
        }
        break;
    case kSaveInStart:
        Start();
        TriggerOutput(*this, 0, passId);
        break;
    case kSaveInStop:
        Stop();
        TriggerOutput(*this, 0, passId);
        break;
    default:
        break;
    }
}

void CInstVideoSave::Start()
{
    Stop();
    const int32_t passId = NewPassId();
    InputFrame frame = GetInputFrame(kSaveInFrame, passId);
    if (frame.image == nullptr)
        return;
    const std::string file = RecordingPath(NativePath(InputString(*this, kSaveInPath, passId)));
    const int32_t code = FourCharacterCode(InputString(*this, kSaveInCodec, passId));
    const int32_t rate = InputInt(*this, kSaveInFrameRate, passId);
    if (file.empty())
        return;
    const int32_t width = frame.image->GetWidth();
    const int32_t height = frame.image->GetHeight();
    try
    {
        m_writer = LoadedVisionLibrary().OpenVideoWriter(
            file, code, rate > 0 ? double(rate) : kDefaultFrameRate, width, height);
    }
    catch (const CVisionError& error)
    {
        ReportOpenCvError(error);
        return;
    }
    if (!m_writer)
        return;
    m_width = width;
    m_height = height;
    WriteFrame(*frame.image);
}

void CInstVideoSave::Stop()
{
    if (!m_writer)
        return;
    m_writer.reset();
}

void CInstVideoSave::WriteFrame(const CVisionImage& frame)
{
    // The file holds three-channel frames of the first frame's size.
    if (frame.GetWidth() != m_width || frame.GetHeight() != m_height)
        return;
    try
    {
        m_writer->Write(frame);
    }
    catch (const CVisionError& error)
    {
        ReportOpenCvError(error);
    }
}
