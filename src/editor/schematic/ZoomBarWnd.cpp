// CZoomBarWnd: the zoom strip under the schematic view.

#include "editor/schematic/ZoomBarWnd.h"

#include "editor/schematic/SchematicCanvas.h"
#include "editor/schematic/ViewportPanelWnd.h"
#include "editor/support/MainWindow.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "style/UiStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

// The zoom range the slider covers, pixels per grid square.
constexpr float kMinimumZoom = 1;
constexpr float kMaximumZoom = 200;
// The content box inside the client area and the gap after each part.
constexpr float kBoxLeft = 10;
constexpr float kBoxTop = 2;
constexpr float kBoxBottom = 1;
constexpr float kGap = 10;
// The strip's background: the status bar's entry of the UI style table.
constexpr int32_t kStyleStripBackground = 642;

// Places a part at x, centred by height: 12 high in a box from 2 with height 20, it starts at 6.
platform::RectF CentredIn(const platform::RectF& box, float x, platform::SizeF size)
{
    return {x, box.Y + (box.Height - size.Height) / 2, size.Width, size.Height};
}

} // namespace

float ZoomToSliderPosition(float zoom)
{
    // A logarithmic scale gives low zooms more of the slider: 1 maps to 0, about 19 to 0.5 and 200
    // to 1.
    const float position =
        std::log((zoom - kMinimumZoom) / (kMaximumZoom - kMinimumZoom) * 99 + 1) / std::log(100.0f);
    // Zooms below 1 have no logarithm: they sit at the left end.
    if (std::isnan(position))
        return 0;
    // The clamp covers zooms outside the range: 0.5 gives about -0.06 and ends at 0, and above 200
    // the result stays 1. It would let a NaN through, hence the test before it.
    return std::clamp(position, 0.0f, 1.0f);
}

CZoomBarWnd::CZoomBarWnd()
{
    m_backgroundColour = GetUiSetting(kStyleStripBackground)->colour;
}

CZoomBarWnd::~CZoomBarWnd()
{
    // The canvas must not tell a strip that is gone.
    if (m_canvas != nullptr)
    {
        CSchematicCanvas* canvas = m_canvas;
        // With the member cleared first, an AttachCanvas(nullptr) reached from the call below
        // returns at its first test.
        m_canvas = nullptr;
        canvas->AttachZoomBar(nullptr);
    }
}

void CZoomBarWnd::AttachCanvas(CSchematicCanvas* canvas)
{
    if (canvas == m_canvas)
        return;
    if (m_canvas != nullptr)
        m_canvas->AttachZoomBar(nullptr);
    // Set before the canvas is told, so that attaching the same canvas again from inside that call
    // does nothing.
    m_canvas = canvas;
    if (canvas != nullptr)
    {
        canvas->AttachZoomBar(this);
        // Read before the slider is enabled: only a strip that was disabled looks different now
        // and needs the repaint.
        const bool wasDisabled = m_zoomSlider.GetSlider().IsDisabled();
        m_zoomSlider.GetSlider().SetDisabled(false);
        m_sliderDisabled = false;
        m_disabled = false;
        if (wasDisabled)
            Repaint();
        return;
    }
    if (Exists())
        NotifyStatusTexts(*this, "", "", false);
    m_zoomValue.SetPercent(-1);
    m_zoomSlider.GetSlider().SetDisabled(true);
    m_sliderDisabled = true;
    m_disabled = true;
    // The zoom value has just changed and may measure differently, so the parts are placed again
    // before the repaint.
    Layout();
    Repaint();
}

// Fills the box from the right: right text, zoom value, slider, and the left text takes what
// remains. A hidden part uses neither width nor gap. In a client 400 wide the box ends at 390, so
// a right text 50 wide starts at 340 and the next part ends at 330.
void CZoomBarWnd::Layout()
{
    const platform::WindowRect client = GetClientRect();
    const platform::RectF box{float(client.left) + kBoxLeft, float(client.top) + kBoxTop,
                              float(client.right - client.left) - 2 * kBoxLeft,
                              float(client.bottom - client.top) - kBoxTop - kBoxBottom};
    float right = box.X + box.Width;
    if (m_rightText.IsVisible())
    {
        const platform::SizeF size = m_rightText.MeasureSize();
        right -= size.Width;
        m_rightText.SetRect(CentredIn(box, right, size));
        right -= kGap;
    }
    if (m_zoomValue.IsVisible())
    {
        const platform::SizeF size = m_zoomValue.MeasureSize();
        right -= size.Width;
        // Unlike its neighbours the value is not centred by its measured height but starts at the
        // box's top and takes its height less 2.
        m_zoomValue.SetRect({right, box.Y, size.Width, box.Height - 2});
        right -= kGap;
    }
    if (m_zoomSlider.IsVisible())
    {
        const platform::SizeF size = m_zoomSlider.MeasureSize();
        right -= size.Width;
        m_zoomSlider.SetRect(CentredIn(box, right, size));
        right -= kGap;
    }
    if (m_leftText.IsVisible())
        m_leftText.SetRect({box.X, box.Y, right - box.X, box.Height});
}

// Moves only the slider; the zoom value's text is not touched here.
void CZoomBarWnd::SetZoom(float zoom)
{
    m_zoomSlider.GetSlider().SetPosition(ZoomToSliderPosition(zoom));
    Repaint();
}

void CZoomBarWnd::Repaint()
{
    if (!Exists())
        return;
    Invalidate(true);
    Update();
}

void CZoomBarWnd::OnSize(int32_t, int32_t)
{
    Layout();
}

void CZoomBarWnd::OnPaint(platform::Graphics& graphics, const platform::WindowRect&)
{
    const platform::WindowRect client = GetClientRect();
    const platform::SolidBrush strip{GetUiColour(kStyleStripBackground)};
    graphics.FillRectangle(&strip,
                           platform::RectF{0, 0, float(client.Width()), float(client.Height())});
    // Parts are drawn where Layout last put them, so a change of visibility or text size needs a
    // Layout before the paint.
    for (CGraphicsObj* part : std::initializer_list<CGraphicsObj*>{&m_leftText, &m_zoomValue,
                                                                   &m_rightText, &m_zoomSlider})
        if (part->IsVisible())
            part->Draw(&graphics, 1, {0, 0});
}
