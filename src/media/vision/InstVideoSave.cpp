/*
 * Turns triggers into steps on a video file and brings the outcome back to the component.
 * L2R_TriggerId reads the inputs and sets m_recording ahead of the file, Ask wraps the step in a
 * batch, Join merges it into a batch that still waits, Write runs the batch on the shared
 * Recorder, and PutInPlace corrects m_recording from the result. m_controls ties the two ends
 * together: each batch carries its value, so a result that a newer start or stop has overtaken is
 * recognised.
 */
#include "media/vision/InstVideoSave.h"

#include "engine/Paths.h"
#include "graph/OutputTrigger.h"
#include "platform/Log.h"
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

// Packs the first character into the lowest byte: "IYUV" gives 0x56555949. The uint8_t casts keep
// characters above 127 from spreading their sign into the other bytes, and the last one is shifted
// unsigned because it can reach the sign bit. The text must have at least four readable bytes.
int32_t CodeOf(const char* text)
{
    return int32_t(uint8_t(text[0])) | int32_t(uint8_t(text[1])) << 8 |
           int32_t(uint8_t(text[2])) << 16 | int32_t(uint32_t(uint8_t(text[3])) << 24);
}

} // namespace

CInstVideoSave::CInstVideoSave(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVBase(kTypeId, parent, position),
      m_steps(&Write, [this](Written& written) { PutInPlace(written); })
{
    // The file is closed after the frames that wait, also when the component is gone.
    m_steps.KeepWorkWhenGone();
}

CInstVideoSave::~CInstVideoSave()
{
    // A recording that was stopped earlier has already asked for its close, so only one still on
    // needs a step here. The step shares ownership of the Recorder, so the writer outlives the
    // component until the step has run.
    if (!m_recording.exchange(false))
        return;
    if (SlowWorkRunsAtOnce(GetSynth()))
        m_recorder->writer.reset();
    else
        m_steps.RequestJoined({m_recorder, {Step{Step::kStop}}}, &Join);
}

bool CInstVideoSave::IsRecording() const
{
    return m_recording;
}

bool CInstVideoSave::R2L_GetBoolean(int32_t, int)
{
    return IsRecording();
}

int32_t CInstVideoSave::FourCharacterCode(const std::string& codec)
{
    // Tested before the length, so that a text such as "-1  " is not packed as four characters.
    // Longer texts count by their first four: "MJPG2" gives the code of "MJPG", while "XVI" falls
    // through to "IYUV".
    if (!codec.empty() && std::atoi(codec.c_str()) == -1)
        return -1;
    if (codec.size() >= 4)
        return CodeOf(codec.c_str());
    return CodeOf("IYUV");
}

// "clips/run" and "clips/run.avi" both give "clips/run.avi", and "clips/run.mp4" gives an empty
// string, which L2R_TriggerId takes as a start that cannot record.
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
    if (DeferToGuiThread(index) || GetSynth() == nullptr ||
        !VisionLibraryChecked(index, [this, index] { L2R_TriggerId(NewPassId(), index); }))
        return;
    // Frames are taken under a fresh pass id; a start's recording state goes out when its file
    // is open, a stop's with the trigger's own pass id. An upstream image is handed over sharing
    // its pixels, which its writer leaves as they are while they are shared.
    auto copy = [](InputFrame& frame)
    { return frame.owned ? std::move(*frame.owned) : *frame.image; };
    switch (index)
    {
    case kSaveInFrame:
        // True from the moment a start is asked for, so frames that follow at once are queued
        // behind it although the file may not be open yet.
        if (m_recording)
        {
            InputFrame frame = GetInputFrame(kSaveInFrame, NewPassId());
            if (frame.image != nullptr)
                Ask({Step::kFrame, copy(frame)});
        }
        return;
    case kSaveInStart:
    {
        // Counted before the inputs are checked: even a start that cannot record overrides the
        // pending result of an earlier one.
        ++m_controls;
        const int32_t fresh = NewPassId();
        InputFrame frame = GetInputFrame(kSaveInFrame, fresh);
        if (frame.image != nullptr)
        {
            Step start{Step::kStart};
            start.file = RecordingPath(NativePath(InputString(*this, kSaveInPath, fresh)));
            start.code = FourCharacterCode(InputString(*this, kSaveInCodec, fresh));
            const int32_t rate = InputInt(*this, kSaveInFrameRate, fresh);
            start.rate = rate > 0 ? double(rate) : kDefaultFrameRate;
            if (!start.file.empty())
            {
                start.frame = copy(frame);
                // Set before Ask: should the step run and report back within that call, setting it
                // afterwards would overwrite the false of a failed open.
                m_recording = true;
                Ask(std::move(start));
                return;
            }
        }
        // Nothing records: a file being written is closed.
        if (m_recording.exchange(false))
            Ask({Step::kStop});
        // No file is being opened, so there is no result to wait for and the output fires in this
        // pass.
        TriggerOutput(*this, 0, passId);
        return;
    }
    case kSaveInStop:
        // Counted even when nothing records, so a start's result still on its way cannot switch
        // the state back on.
        ++m_controls;
        if (m_recording.exchange(false))
            Ask({Step::kStop});
        TriggerOutput(*this, 0, passId);
        return;
    default:
        return;
    }
}

void CInstVideoSave::Ask(Step step)
{
    Steps steps{m_recorder, {}};
    // A start carries a frame too, so it counts towards the waiting frames and bytes; a stop adds
    // nothing.
    if (step.kind != Step::kStop)
    {
        steps.frames = 1;
        steps.frameBytes = step.frame.GetByteCount();
    }
    steps.steps.push_back(std::move(step));
    steps.control = m_controls;
    m_steps.RequestJoinedOrRunAtOnce(GetSynth(), std::move(steps), &Join);
}

// Appends the newer batch, which holds the single step Ask gave it, to the waiting one. With 1920
// x 1080 frames of three channels (6,220,800 bytes) the byte limit of 67,108,864 comes first: ten
// frames fit, and an eleventh would make 68,428,800 and is dropped. The control count is taken
// over even then.
void CInstVideoSave::Join(Steps& waiting, Steps& more)
{
    waiting.control = more.control;
    // Starts and stops are never dropped: they come with their triggers only.
    if (more.steps.front().kind == Step::kFrame &&
        (waiting.frames >= kMostWaitingFrames ||
         waiting.frameBytes + more.frameBytes > kMostWaitingBytes))
    {
        waiting.dropped += 1;
        return;
    }
    waiting.frames += more.frames;
    waiting.frameBytes += more.frameBytes;
    waiting.dropped += more.dropped;
    for (Step& step : more.steps)
        waiting.steps.push_back(std::move(step));
}

CInstVideoSave::Written CInstVideoSave::Write(Steps& steps)
{
    Recorder& recorder = *steps.recorder;
    Written written;
    written.control = steps.control;
    if (steps.dropped > 0)
        platform::LogF("Video save: %u frames dropped: they came faster than the file was written",
                       steps.dropped);
    for (const Step& step : steps.steps)
        switch (step.kind)
        {
        case Step::kStart:
        {
            const CSlowStep slow("video open");
            written.started = true;
            // The previous file is closed before the next is opened, which matters when both have
            // the same path. If the open then fails, the writer stays null and the batch's
            // following frames are skipped.
            recorder.writer.reset();
            const int32_t width = step.frame.GetWidth();
            const int32_t height = step.frame.GetHeight();
            try
            {
                recorder.writer = LoadedVisionLibrary().OpenVideoWriter(step.file, step.code,
                                                                        step.rate, width, height);
            }
            catch (const CVisionError& error)
            {
                written.errors.emplace_back(error.what());
            }
            if (recorder.writer)
            {
                recorder.width = width;
                recorder.height = height;
                WriteFrame(recorder, step.frame, written);
            }
            break;
        }
        case Step::kFrame:
            if (recorder.writer)
            {
                const CSlowStep slow("video frame");
                WriteFrame(recorder, step.frame, written);
            }
            break;
        case Step::kStop:
        {
            const CSlowStep slow("video close");
            recorder.writer.reset();
            break;
        }
        }
    // Read after the last step, so a start and a stop in one batch report false, and a start, stop
    // and start report whether the second file opened.
    written.recording = recorder.writer != nullptr;
    return written;
}

void CInstVideoSave::WriteFrame(Recorder& recorder, const CVisionImage& frame, Written& written)
{
    // The file holds three-channel frames of the first frame's size.
    if (frame.GetWidth() != recorder.width || frame.GetHeight() != recorder.height)
        return;
    try
    {
        recorder.writer->Write(frame);
    }
    catch (const CVisionError& error)
    {
        // The writer stays open after a failed frame, so the following frames are still tried.
        written.errors.emplace_back(error.what());
    }
}

void CInstVideoSave::PutInPlace(Written& written)
{
    // Reported before the checks below, so errors from batches without a start, or from an
    // overtaken start, are not lost.
    for (const std::string& error : written.errors)
        ReportOpenCvError(CVisionError(error));
    // A start or a stop asked for since has the last word.
    if (!written.started || written.control != m_controls)
        return;
    m_recording = written.recording;
    TriggerOutput(*this, 0, NewPassId());
}
