#pragma once
// Frames from a camera, on demand, optionally mirrored. An open trigger opens the camera of the
// index; each grab trigger takes a frame and triggers output 0 when there is one; a lost camera
// is replaced by any camera at 640 x 480. Each frame has pixels of its own, never the camera's
// buffer, so no answer outlives it.
//
// The camera waits for its device: opening, grabbing and closing run outside every pass (on the
// GUI thread after its pass, holding no lock), which alone touches the camera; the frame goes in
// place and output 0 fires, with a fresh pass id, in a later pass. Steps asked for meanwhile
// wait together in their order: a close drops what was asked before it, a second open is the
// first one's, and grabs that wait take one frame.
//
// Inputs: 0 Int camera index, 1 Trigger open, 2 Trigger close, 3 Trigger grab, 4 Boolean
// mirror. Outputs: 0 Bitmap frame.

#include "media/vision/InstOpenCVProcessor.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ICamera;

class CInstWebCam : public CInstOpenCVProcessor
{
public:
    static constexpr int16_t kTypeId = 648;
    CInstWebCam(CInstCustom* parent, platform::PointF position);
    ~CInstWebCam() override;

    void L2R_TriggerId(int32_t passId, int index) override;
    // Asks for a frame; a step that finds no frame, or that the library abandons, leaves none.
    void Process(int32_t passId) override;
    bool ProcessOnDemand() override;

    // For the owner: whether the camera was open after the last steps put in place.
    bool IsOpen() const { return m_open; }

private:
    // The camera, touched only by the steps outside the passes, one piece of work at a time.
    struct Device
    {
        std::unique_ptr<ICamera> camera;
    };
    // Steps asked for, run in this order.
    struct Steps
    {
        std::shared_ptr<Device> device;
        bool close = false;
        std::optional<int32_t> open;
        bool grab = false;
        bool mirror = false;
    };
    struct Done
    {
        bool closed = false;
        // A grab found the camera open: the frame (none when none came) replaces the output.
        bool grabbed = false;
        std::unique_ptr<CVisionImage> frame;
        bool open = false;
        std::vector<std::string> errors;
    };

    void Ask(Steps steps);
    static void Join(Steps& waiting, Steps& more);
    static Done RunSteps(Steps& steps);
    // The frame of a grab, replacing a lost camera; null when none comes. Library errors
    // propagate.
    static std::unique_ptr<CVisionImage> TakeFrame(Device& device, bool mirror,
                                                   std::vector<std::string>& errors);
    // In a later pass: the frame in place, the errors reported, output 0 fired.
    void PutInPlace(Done& done);

    std::shared_ptr<Device> m_device;
    bool m_open = false;
    COutsidePassWork<Steps, Done> m_steps;
};
