#pragma once
// The zoom strip under the schematic view: a text field on the left, the zoom value field,
// an icon field and the logarithmic zoom slider on the right. The canvas it is attached to
// tells it every zoom change.

#include "editor/support/graphics/ZoomBarGroups.h"
#include "platform/ui/Window.h"

class CSchematicCanvas;

// The slider position of a view zoom (pixels per grid square, 1 to 200): logarithmic, 0 at 1
// and 1 at 200.
float ZoomToSliderPosition(float zoom);

class CZoomBarWnd : public platform::Window
{
public:
    CZoomBarWnd();
    ~CZoomBarWnd() override;

    // Moves the strip to another canvas (null detaches it: no zoom value, everything
    // disabled).
    void AttachCanvas(CSchematicCanvas* canvas);
    CSchematicCanvas* GetCanvas() const { return m_canvas; }
    // Places the visible parts from the right edge of the client area leftwards.
    void Layout();
    void SetZoom(float zoom);

    CZoomBarTextGroup& GetLeftText() { return m_leftText; }
    CZoomBarStatsGroup& GetZoomValue() { return m_zoomValue; }
    CZoomBarIconGroup& GetRightText() { return m_rightText; }
    CZoomBarZoomGroup& GetZoomSlider() { return m_zoomSlider; }
    bool IsDisabled() const { return m_disabled; }

protected:
    void OnSize(int32_t width, int32_t height) override;
    void OnPaint(platform::Graphics& graphics, const platform::WindowRect& area) override;

private:
    void Repaint();

    CZoomBarTextGroup m_leftText;
    CZoomBarStatsGroup m_zoomValue;
    CZoomBarIconGroup m_rightText;
    CZoomBarZoomGroup m_zoomSlider;
    // The slider's own flag and the strip's.
    bool m_sliderDisabled = false;
    bool m_disabled = false;
    CSchematicCanvas* m_canvas = nullptr;
};
