#pragma once
// Records frames into an AVI file. A start takes the frame, the path, the codec text and the
// frame rate, opens the file and writes the frame; each frame trigger while recording writes
// the frame; a stop (or the component's end) closes the file.
//
// Inputs: 0 Bitmap frame, 1 String file path, 2 String codec (four characters; "-1" lets the
// library choose; anything else "IYUV"), 3 Int frames per second (30 when 0 or less),
// 4 Trigger start, 5 Trigger stop. Outputs: 0 Boolean recording.

#include "media/vision/InstOpenCVBase.h"
#include "media/vision/VisionLibrary.h"

#include <string>

class CInstVideoSave : public CInstOpenCVBase
{
public:
    static constexpr int16_t kTypeId = 600;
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

    bool IsRecording() const;

private:
    void Start();
    void Stop();
    void WriteFrame(const CVisionImage& frame);

    std::unique_ptr<IVisionVideoWriter> m_writer;
    // The size of the frames in the file: the first frame's.
    int32_t m_width = 0;
    int32_t m_height = 0;
};
