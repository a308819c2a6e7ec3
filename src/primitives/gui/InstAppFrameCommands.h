#pragma once
// Components that ask the editing application's main window to zoom the schematic, to go
// full screen or to close (in focus mode). The plug-in has no such window: nothing happens
// there.

#include "graph/Inst.h"
#include "platform/ui/Window.h"

// What the main window is sent with the notifications 99004 (zoom) and 99005 (full screen).
struct CAppFrameNotify final : public platform::NotifyPayload
{
    static constexpr uint32_t kZoomId = 99004;
    static constexpr uint32_t kFullScreenId = 99005;

    platform::WindowHandle window = 0;
    // Our windows carry no control id.
    uint32_t controlId = 0;
    uint32_t code = 0;
    float factor = 0;
    uint8_t flag = 0;
};

class CInstExeZoom final : public CInst
{
public:
    static constexpr int16_t kTypeId = 557;
    CInstExeZoom(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Input 1 sends the zoom factor of the step at input 0.
    void L2R_TriggerId(int32_t passId, int index) override;

    // 0.25, 0.5, 0.75, 1, 1.25, 1.5 and 2 for the steps 0 to 6; 0 for any other.
    static float ZoomFactor(int32_t step);
};

class CInstFullScreen final : public CInst
{
public:
    static constexpr int16_t kTypeId = 485;
    CInstFullScreen(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
};

class CInstFocusMode final : public CInst
{
public:
    static constexpr int16_t kTypeId = 1067;
    CInstFocusMode(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Its trigger would close the main window in focus mode; the application never runs in
    // that mode, so a trigger does nothing.
    bool IsInputLinked(int index) override;
};
