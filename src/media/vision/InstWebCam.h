#pragma once
// Frames from a camera, on demand, optionally mirrored. An open trigger opens the camera of the
// index; each grab trigger takes a frame and triggers output 0 when there is one; a lost camera
// is replaced by any camera at 640 x 480. Each frame has pixels of its own, never the camera's
// buffer, so no answer outlives it.
//
// Inputs: 0 Int camera index, 1 Trigger open, 2 Trigger close, 3 Trigger grab, 4 Boolean
// mirror. Outputs: 0 Bitmap frame.

#include "media/vision/InstOpenCVProcessor.h"

class ICamera;

class CInstWebCam : public CInstOpenCVProcessor
{
public:
    static constexpr int16_t kTypeId = 648;
    CInstWebCam(CInstCustom* parent, platform::PointF position);
    ~CInstWebCam() override;

    void L2R_TriggerId(int32_t passId, int index) override;
    // Grabs a frame into the output image; a step that finds no frame, or that the library
    // abandons, leaves none.
    void Process(int32_t passId) override;
    bool ProcessOnDemand() override;

    bool IsOpen() const { return m_camera != nullptr; }

private:
    // Reads a frame; false when none comes.
    bool Grab(CVisionImage& frame);
    // The frame of a grab, replacing a lost camera; null when none comes. Library errors
    // propagate.
    std::unique_ptr<CVisionImage> TakeFrame(int32_t passId);

    std::unique_ptr<ICamera> m_camera;
};
