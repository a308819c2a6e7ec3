#pragma once
// A separate top-level window whose client area is a view: the components behind the View
// output draw into it at zoom 8 (one grid unit is 8 pixels) and get its mouse events as on a
// module panel. The component is the source of that view and answers the requests that
// travel towards a source itself. Closing the window hides it. The window belongs to the GUI
// thread: a trigger of a thread that does not hold the GUI lock (a block, a host parameter, a
// script's thread) updates it at the component's next tick, so the audio mutex such a trigger
// may hold is never held while the window system's lock is taken.

#include "editor/schematic/SchematicControlParent.h"
#include "engine/InstAudioDeferred.h"
#include "graph/SchematicControlArea.h"
#include "platform/ui/Window.h"

#include <memory>

namespace platform
{
class Bitmap;
}

class CInstViewWindow final : public CInstAudioDeferred
{
public:
    static constexpr int16_t kTypeId = 1189;
    // Pixels per grid unit of the window's view.
    static constexpr float kZoom = 8.0f;

    class CViewWindow;

    CInstViewWindow(CInstCustom* parent, platform::PointF position);
    ~CInstViewWindow() override;
    std::string GetName() override;
    std::string GetHelpText() override;
    bool IsInputLinked(int index) override;
    void R2L_SetView(int32_t passId, CLink* link, int index) override;
    void R2L_ClearView(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void R2L_InvalidateView(int32_t passId, int index) override;
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect, float scale,
                                          int index) override;
    platform::RectF* R2L_GetViewArea(int32_t passId, int index) override;

    // Null until first shown (or asked for a control area).
    CViewWindow* GetWindow() const { return m_window.get(); }
    CLink* GetCaptureLink() const { return m_captureLink; }
    bool IsShownFlag() const { return m_shown; }

private:
    friend class CViewWindow;

    void UpdateWindow();
    CViewWindow& MakeWindow();
    // A mouse event of the window at a client point (pixels).
    void SendMouse(int32_t kind, platform::WindowPoint point, float wheel = 0);
    // The cursor that the components behind answer for a client point.
    uint32_t CursorAt(platform::WindowPoint point);
    void Paint(platform::Graphics& graphics, const platform::WindowRect& area);
    void SetShown(bool shown);
    void ViewAreaChanged();

    bool m_shown = false;
    platform::RectF m_viewArea{};
    std::unique_ptr<CViewWindow> m_window;
    CSchematicControlArea m_controlArea{this};
    std::unique_ptr<platform::Bitmap> m_backBuffer;
    CLink* m_captureLink = nullptr;
};

class CInstViewWindow::CViewWindow final : public platform::Window, public ISchematicControlParent
{
public:
    // A pop-up window with caption and system menu; the modal frame, or a thick frame when
    // resizable.
    static constexpr uint32_t kStyle = 0x80CC0000;
    static constexpr uint32_t kModalFrame = 0x80;
    static constexpr uint32_t kThickFrame = 0x00040000;

    explicit CViewWindow(CInstViewWindow& owner) : m_owner(owner) {}
    ~CViewWindow() override;
    void OnCloseRequest() override { Show(false); }

protected:
    void OnDestroy() override;
    void OnSize(int32_t width, int32_t height) override;
    void OnShowWindow(bool show) override;
    bool OnEraseBackground(platform::Graphics& graphics) override;
    void OnPaint(platform::Graphics& graphics, const platform::WindowRect& area) override;
    void OnMouseMove(uint32_t flags, platform::WindowPoint point) override;
    void OnLButtonDown(uint32_t flags, platform::WindowPoint point) override;
    void OnLButtonUp(uint32_t flags, platform::WindowPoint point) override;
    void OnLButtonDblClk(uint32_t flags, platform::WindowPoint point) override;
    void OnRButtonDown(uint32_t flags, platform::WindowPoint point) override;
    void OnRButtonUp(uint32_t flags, platform::WindowPoint point) override;
    void OnRButtonDblClk(uint32_t flags, platform::WindowPoint point) override;
    bool OnMouseWheel(uint32_t flags, int32_t delta, platform::WindowPoint screenPoint) override;
    void OnMouseLeave() override;
    void OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;
    bool OnSetCursor(platform::WindowHandle over) override;

private:
    CInstViewWindow& m_owner;
    bool m_leaveRequested = false;
    uint32_t m_cursor = 0;
};
