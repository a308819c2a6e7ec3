#pragma once
// Records frames into an AVI file. A start takes the frame, the path, the codec text and the
// frame rate, opens the file and writes the frame; each frame trigger while recording writes
// the frame; a stop (or the component's end) closes the file.
//
// The file is opened, written and closed outside every pass (on the GUI thread after its pass,
// holding no lock), in the order asked: the pass reads the inputs and copies the frame, and the
// result of a start goes in place and output 0 fires, with a fresh pass id, in a later pass.
// Frames that wait for the file are bounded (kMostWaitingFrames, kMostWaitingBytes): a frame
// past them is dropped, and the drops are logged. A component that goes closes its file after
// the frames that wait.
//
// Inputs: 0 Bitmap frame, 1 String file path, 2 String codec (four characters; "-1" lets the
// library choose; anything else "IYUV"), 3 Int frames per second (30 when 0 or less),
// 4 Trigger start, 5 Trigger stop. Outputs: 0 Boolean recording.

#include "engine/OutsidePass.h"
#include "media/vision/InstOpenCVBase.h"
#include "media/vision/VisionLibrary.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CInstVideoSave : public CInstOpenCVBase
{
public:
    static constexpr int16_t kTypeId = 600;
    // Frames that wait to be written at most, in number and in bytes.
    static constexpr size_t kMostWaitingFrames = 64;
    static constexpr size_t kMostWaitingBytes = size_t(64) << 20;

    CInstVideoSave(CInstCustom* parent, platform::PointF position);
    // Closes a recording, so the file is complete.
    ~CInstVideoSave() override;

    void L2R_TriggerId(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;

    // The four-character code of the codec text.
    static int32_t FourCharacterCode(const std::string& codec);
    // The file a recording to the path writes: the path with ".avi" in place of no extension
    // or of ".avi"; empty for an empty path or another extension.
    static std::string RecordingPath(const std::string& path);

    // Recording, or a start that waits for its file.
    bool IsRecording() const;

private:
    // The file being written, touched only by the steps outside the passes.
    struct Recorder
    {
        std::unique_ptr<IVisionVideoWriter> writer;
        // The size of the frames in the file: the first frame's.
        int32_t width = 0;
        int32_t height = 0;
    };
    struct Step
    {
        enum Kind
        {
            kStart,
            kFrame,
            kStop,
        };
        Step(Kind kind, CVisionImage frame = {}) : kind(kind), frame(std::move(frame)) {}

        Kind kind;
        CVisionImage frame;
        std::string file;
        int32_t code = 0;
        double rate = 0;
    };
    struct Steps
    {
        std::shared_ptr<Recorder> recorder;
        std::vector<Step> steps;
        size_t frameBytes = 0;
        size_t frames = 0;
        uint32_t dropped = 0;
        // The count of starts and stops asked for when the last of these steps was.
        uint32_t control = 0;
    };
    struct Written
    {
        // A start ran; whether the file was open after the steps.
        bool started = false;
        bool recording = false;
        uint32_t control = 0;
        std::vector<std::string> errors;
    };

    void Ask(Step step);
    static void Join(Steps& waiting, Steps& more);
    static Written Write(Steps& steps);
    static void WriteFrame(Recorder& recorder, const CVisionImage& frame, Written& written);
    // In a later pass: a start's result in place, its errors reported, output 0 fired.
    void PutInPlace(Written& written);

    std::shared_ptr<Recorder> m_recorder = std::make_shared<Recorder>();
    // Read by requests of any thread; the holder of the GUI lock writes it.
    std::atomic<bool> m_recording{false};
    // Starts and stops asked for: a start's result goes in place only while no later one was.
    uint32_t m_controls = 0;
    COutsidePassWork<Steps, Written> m_steps;
};
