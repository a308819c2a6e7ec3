#include "media/vision/InstVideoSave.h"

#include "engine/Paths.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverChecks.h"
#include "primitives/gui/InputValues.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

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

struct CInstVideoSave::Writer
{
    cv::VideoWriter writer;
    cv::Size size;
};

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

void CInstVideoSave::L2R_TriggerId(int32_t, int index)
{
    if (index != kSaveInFrame && index != kSaveInStart && index != kSaveInStop)
        return;
    if (DeferFromAudioThread(index) || GetSynth() == nullptr || !CheckOpenCvDlls(true, true))
        return;
    const int32_t passId = NewPassId();
    switch (index)
    {
    case kSaveInFrame:
        if (m_writer)
        {
            InputFrame frame = GetInputFrame(kSaveInFrame, passId);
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
    auto writer = std::make_unique<Writer>();
    writer->size = frame.image->size();
    try
    {
        if (!writer->writer.open(file, code, rate > 0 ? double(rate) : kDefaultFrameRate,
                                 writer->size, true))
            return;
    }
    catch (const cv::Exception& error)
    {
        ReportOpenCvError(error);
        return;
    }
    m_writer = std::move(writer);
    WriteFrame(*frame.image);
}

void CInstVideoSave::Stop()
{
    if (!m_writer)
        return;
    m_writer->writer.release();
    m_writer.reset();
}

void CInstVideoSave::WriteFrame(const cv::Mat& frame)
{
    try
    {
        // The file holds three-channel frames of the first frame's size.
        if (frame.size() != m_writer->size || frame.depth() != CV_8U)
            return;
        if (frame.channels() == 3)
        {
            m_writer->writer.write(frame);
            return;
        }
        cv::Mat colour;
        cv::cvtColor(frame, colour,
                     frame.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
        m_writer->writer.write(colour);
    }
    catch (const cv::Exception& error)
    {
        ReportOpenCvError(error);
    }
}
