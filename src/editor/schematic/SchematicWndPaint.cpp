// CSchematicWnd: painting, the back buffers, the redraw requests and the view passes.

#include "editor/schematic/SchematicWnd.h"

#include "engine/AudioEngineLock.h"
#include "engine/OutsidePass.h"
#include "engine/Synth.h"
#include "graph/Inst.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/RectI.h"
#include "platform/sys/GuiPass.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kPictureEpsilon = 1.1920929e-7f;

// The smallest whole-pixel rectangle around a float rectangle.
platform::Rect OuterPixels(const platform::RectF& rect)
{
    const platform::RectF outer = RoundRectOut(rect);
    return {int32_t(outer.X), int32_t(outer.Y), int32_t(outer.Width), int32_t(outer.Height)};
}

platform::RectF RoundedRect(float x, float y, float width, float height)
{
    return {std::round(x), std::round(y), std::round(width), std::round(height)};
}

// Painting is held back while a gesture draws the window itself.
bool GestureHoldsPaint(int32_t mode, bool movedBack)
{
    return (mode == kModeMoveSelection && !movedBack) ||
           (mode >= kModeNewLink && mode <= kModeResizeItem) ||
           CSchematicWnd::IsPanelEditMode(mode);
}

} // namespace

bool CSchematicWnd::OnEraseBackground(platform::Graphics& graphics)
{
    // The buffers cover the whole client area: nothing is erased on its own.
    (void)graphics;
    return false;
}

void CSchematicWnd::OnPaint(platform::Graphics& graphics, const platform::WindowRect& area)
{
    (void)area;
    if (!m_forcePaint && GetRunMode() == 0 &&
        (GestureHoldsPaint(m_mouseMode, m_movedBack) || !m_captureHolder.IsNull()))
        return;
    // A paint inside a pass (what a hidden tip covered, painted before a key or a drag acts).
    if (LeaveWholeRenderToFlush())
        return;
    m_forcePaint = false;
    RebuildStaleBuffers();
    // The plug-in's window always paints whole.
    const int runMode = GetRunMode();
    if (runMode == 2 || runMode == 3)
        graphics.ResetClip();
    while (!m_viewBuffer.DrawTo(graphics))
    {
        if (platform::Graphics* buffer = m_viewBuffer.GetGraphics())
            RenderPass(*buffer, nullptr, 0);
    }
}

void CSchematicWnd::RedrawAll(bool itemFlag)
{
    if (m_engine == nullptr || !Exists())
        return;
    // A pass gives its hold of the audio mutex up for the render, as for a modal loop, so that
    // no block waits for the whole view; the GUI lock stays held. Its caller finds what it
    // found before the render again after it.
    platform::GuiPassPause pause;
    const CViewLock lock = LockView();
    const platform::WindowRect client = GetClientRect();
    if (m_panPicture != nullptr)
    {
        RedrawArea({0, 0, float(client.Width()), float(client.Height())}, 0);
        return;
    }
    std::unique_ptr<platform::Graphics> screen = GetGraphics();
    m_layerBuffer.Release();
    m_viewBuffer.Release();
    while (!m_viewBuffer.DrawTo(*screen))
    {
        if (platform::Graphics* buffer = m_viewBuffer.GetGraphics())
            RenderPass(*buffer, nullptr, itemFlag ? 1 : 0);
    }
    // The window layer gives windows no scroll bars: there are no scroll positions to set to
    // the origin.
}

bool CSchematicWnd::LeaveWholeRenderToFlush(bool items)
{
    const auto missing = [](const CBackBuffer& buffer)
    { return buffer.GetWidth() > 0 && buffer.GetHeight() > 0 && buffer.GetBitmap() == nullptr; };
    if (m_engine == nullptr || !(missing(m_viewBuffer) || missing(m_layerBuffer)) ||
        !GetAudioEngineMutex().IsHeldByThisThread())
        return false;
    // Inside a hold the engine queues the whole view for its flush.
    m_engine->RequestRedraw(nullptr, nullptr, items);
    return true;
}

void CSchematicWnd::RedrawArea(const platform::RectF& rect, uint32_t flags)
{
    if (rect.Width == 0 || rect.Height == 0 || !Exists() || LeaveWholeRenderToFlush(flags != 0))
        return;
    const CViewLock lock = LockView();
    platform::Graphics* buffer = m_viewBuffer.GetGraphics();
    if (buffer == nullptr)
        return;
    RenderPass(*buffer, &rect, flags);
    m_viewBuffer.DropCachedBitmap();
    std::unique_ptr<platform::Graphics> screen = GetGraphics();
    const platform::Rect pixels = OuterPixels(rect);
    m_viewBuffer.DrawTo(*screen, &pixels);
}

void CSchematicWnd::RedrawAreaAndLayer(const platform::RectF& rect, uint32_t flags)
{
    if (rect.Width == 0 || rect.Height == 0 || !Exists() || LeaveWholeRenderToFlush(flags != 0))
        return;
    const CViewLock lock = LockView();
    if (m_viewBuffer.GetGraphics() == nullptr)
        return;
    if (platform::Graphics* layer = m_layerBuffer.GetGraphics())
    {
        const platform::GraphicsState state = layer->Save();
        layer->SetClip(rect);
        m_canvas.RenderArea(*layer, rect, flags != 0);
        layer->Restore(state);
        m_layerBuffer.DropCachedBitmap();
    }
    RedrawArea(rect, flags);
}

void CSchematicWnd::RedrawItem(CInst* component)
{
    const CInstHandle item(component);
    if ((m_mouseMode >= kModePan && m_mouseMode <= kModeResizeItem) || m_paintBlocked ||
        item.IsNull())
        return;
    const float zoom = m_canvas.GetZoom();
    const platform::RectF box = item.GetRect(zoom);
    const float extra = item.HasEditableConnector() ? 4.25f * zoom : 0.0f;
    const platform::RectF content{box.X - 0.25f * zoom, box.Y - 0.25f * zoom, box.Width + zoom,
                                  box.Height + 0.5f * zoom + extra};
    const platform::RectF client = m_canvas.ContentRectToClient(content);
    PaintItemRect(item, RoundedRect(client.X, client.Y, client.Width, client.Height), true);
}

void CSchematicWnd::RedrawItemClipped(CInst* component, const platform::WindowRect& region)
{
    const CInstHandle item(component);
    if ((m_mouseMode >= kModePan && m_mouseMode <= kModeResizeItem) || m_paintBlocked ||
        item.IsNull())
        return;
    const float zoom = m_canvas.GetZoom();
    const float margin = std::max(std::floor(zoom * 0.125f), 1.0f);
    const platform::RectF grown{float(region.left) - margin, float(region.top) - margin,
                                float(region.Width()) + 2 * margin,
                                float(region.Height()) + 2 * margin};
    const platform::RectF box = m_canvas.ContentRectToClient(item.GetRect(zoom));
    const platform::RectF part =
        platform::IntersectRects(RoundedRect(box.X, box.Y, box.Width, box.Height), grown);
    if (part.Width <= 0 || part.Height <= 0)
        return;
    PaintItemRect(item, part, true);
}

void CSchematicWnd::PaintItemRect(const CInstHandle& item, const platform::RectF& area,
                                  bool overlays)
{
    if (!Exists())
        return;
    // Only the part inside the client area can show: at a high zoom a component may span far
    // more pixels than the window has.
    const platform::WindowRect client = GetClientRect();
    const platform::RectF rect =
        platform::IntersectRects(area, {0, 0, float(client.Width()), float(client.Height())});
    if (rect.Width < 1 || rect.Height < 1)
        return;
    const CViewLock lock = LockView();
    platform::Bitmap picture(int32_t(rect.Width), int32_t(rect.Height),
                             platform::kPixelFormat32bppPArgb);
    {
        std::unique_ptr<platform::Graphics> graphics = platform::Graphics::FromImage(&picture);
        graphics->TranslateTransform(-rect.X, -rect.Y);
        if (overlays)
        {
            m_canvas.RenderItem(*graphics, rect, item);
            DrawOverlays(*graphics);
        }
        else
            m_canvas.RenderView(*graphics, rect, true);
    }
    std::unique_ptr<platform::Graphics> screen = GetGraphics();
    screen->SetClip(rect);
    screen->DrawImage(&picture, rect.X, rect.Y);
    if (overlays)
        m_fullRepaint = true;
}

void CSchematicWnd::PaintItemNow(CInst* component, bool flag)
{
    const CInstHandle item(component);
    if (item.IsNull())
        return;
    const float zoom = m_canvas.GetZoom();
    const platform::RectF box = item.GetRect(zoom);
    const float edge = 0.25f * zoom;
    platform::RectF inputs{box.X - edge, box.Y - edge, 2.5f * zoom, box.Height + 0.5f * zoom};
    platform::RectF outputs{box.X + box.Width - 2 * zoom - edge, box.Y - edge, 3 * zoom,
                            box.Height + 0.5f * zoom};
    // The only selected item shows its connectors' long names beside its strips.
    const std::vector<CInstHandle>& selection = m_canvas.GetSelection();
    if (selection.size() == 1 && selection.front().IsSame(item))
    {
        inputs = UnionRectF(inputs, m_canvas.GetInputLabelsBounds(item));
        outputs = UnionRectF(outputs, m_canvas.GetOutputLabelsBounds(item));
    }
    inputs = m_canvas.ContentRectToClient(inputs);
    outputs = m_canvas.ContentRectToClient(outputs);
    if (flag)
    {
        const float reach = 25 * zoom;
        const float inputsRight = inputs.X + inputs.Width;
        inputs.X = std::max(inputsRight - reach, 0.0f);
        inputs.Width = inputsRight - inputs.X;
        outputs.Width = std::min(reach, float(GetClientRect().Width()) - outputs.X);
    }
    for (const platform::RectF& strip : {inputs, outputs})
        PaintItemRect(item, RoundedRect(strip.X, strip.Y, strip.Width, strip.Height), false);
}

void CSchematicWnd::RedrawSelection()
{
    platform::RectF rect = GetSelectionRect();
    // The pending automatic links are drawn over the selection's area.
    const platform::RectF links = m_autoLinks.GetBounds();
    if (links.Width > 0 && links.Height > 0)
        rect = rect.Width > 0 && rect.Height > 0 ? UnionRectF(rect, links) : links;
    RedrawArea(RoundedRect(rect.X, rect.Y, rect.Width, rect.Height), 0);
}

platform::RectF CSchematicWnd::GetSelectionRect()
{
    return m_canvas.ContentRectToClient(m_canvas.GetSelectionRedrawRect(true));
}

void CSchematicWnd::RebuildBackBuffer()
{
    if (m_viewBuffer.GetWidth() <= 0 || m_viewBuffer.GetHeight() <= 0)
        return;
    // Rendered with the audio mutex given up, as RedrawAll does.
    platform::GuiPassPause pause;
    const CViewLock lock = LockView();
    m_layerBuffer.Release();
    m_viewBuffer.Release();
    if (platform::Graphics* buffer = m_viewBuffer.Create())
        RenderPass(*buffer, nullptr, 0);
}

void CSchematicWnd::RebuildBackBufferAtPaint()
{
    m_fullRepaint = true;
    Invalidate(false);
}

void CSchematicWnd::RebuildBackBufferOutsideHold()
{
    // The hold is given up around the whole call, which a window may replace.
    platform::GuiPassPause pause;
    RebuildBackBuffer();
    m_fullRepaint = false;
}

void CSchematicWnd::RebuildStaleBuffers()
{
    if (m_fullRepaint)
        RebuildBackBufferOutsideHold();
}

void CSchematicWnd::RenderPass(platform::Graphics& graphics, const platform::RectF* clip,
                               uint32_t flags)
{
    if (Exists())
        StartGuiTimer();
    const CViewLock lock = LockView();
    const platform::WindowRect clientPixels = GetClientRect();
    const platform::RectF client{0, 0, float(clientPixels.Width()), float(clientPixels.Height())};
    const platform::RectF area = clip != nullptr ? *clip : client;
    const platform::GraphicsState state = graphics.Save();
    graphics.SetClip(area);
    if (m_panPicture != nullptr)
    {
        DrawPanPicture(graphics, area);
        graphics.Restore(state);
        return;
    }
    const platform::Rect pixels = OuterPixels(area);
    const bool frozenLayer = (m_mouseMode >= kModeNewLink && m_mouseMode <= kModePanelBand) ||
                             (m_mouseMode == kModeMoveSelection && !m_movedBack);
    if (frozenLayer)
        m_layerBuffer.DrawTo(graphics, &pixels);
    else
        while (!m_layerBuffer.DrawTo(graphics, &pixels))
        {
            // The layer is the whole view: rendered by a paint or with the audio mutex given up.
            const CSlowStep step("schematic view");
            if (platform::Graphics* layer = m_layerBuffer.GetGraphics())
                m_canvas.RenderArea(*layer, client, flags != 0);
        }
    // Items a Shift band takes out of the selection are neither in the layer nor selected.
    if (m_mouseMode == kModeSelectionBand)
    {
        std::vector<CInstHandle> dropped;
        for (const CInstHandle& item : m_bandSavedSelection)
            if (!m_canvas.IsSelected(item.Get()))
                dropped.push_back(item);
        m_canvas.DrawItems(graphics, client, dropped);
    }
    m_canvas.DrawSelectionOverlay(graphics, client, m_mouseMode == kModeSelectionBand,
                                  MakeModuleButtonHovered(), m_mouseMode != kModeMoveSelection,
                                  flags != 0);
    DrawOverlays(graphics);
    graphics.Restore(state);
}

bool CSchematicWnd::MakeModuleButtonHovered() const
{
    // "Make Module" veils the primitives it would take in.
    constexpr int kMakeModule = 3;
    if (m_canvas.GetQuickActionAt(m_quickActionIndex) != kMakeModule)
        return false;
    const platform::RectF strip = m_canvas.GetStripRect();
    const std::vector<CInstHandle>& selection = m_canvas.GetSelection();
    return strip.Width > kPictureEpsilon && strip.Height > kPictureEpsilon &&
           std::any_of(selection.begin(), selection.end(),
                       [](const CInstHandle& item) { return !item.IsModule(); });
}

void CSchematicWnd::DrawOverlays(platform::Graphics& graphics)
{
    if (GetRunMode() != 0)
        return;
    // Outside the bend and the bands, one hover mark: the connector's (while a link is drawn,
    // the ring of the input it may end on), else the link's, else the name's.
    switch (m_mouseMode)
    {
    case kModeBendLink:
    case kModeSelectionBand:
    case kModePanelBand:
        break;
    default:
        DropStaleHover();
        if (m_hoveredConnector != nullptr)
            DrawConnectorHover(graphics);
        else if (!m_hoveredLink.IsNull())
            DrawLinkHover(graphics);
        else if (m_nameAffordance)
            DrawNameAffordance(graphics);
        break;
    }
    OnGestureOverlay(graphics, m_mouseMode);
}

void CSchematicWnd::CreatePanPicture()
{
    // The whole schematic, rendered with the audio mutex given up as RedrawAll renders.
    platform::GuiPassPause pause;
    const CSlowStep step("schematic view");
    const float zoom = m_canvas.GetZoom();
    const int32_t side = int32_t(float(kSchematicExtent) * zoom + 2 * zoom + 4);
    m_panPicture = std::make_unique<platform::Bitmap>(side, side, platform::kPixelFormat32bppPArgb);
    std::unique_ptr<platform::Graphics> graphics =
        platform::Graphics::FromImage(m_panPicture.get());
    graphics->SetSmoothingMode(platform::SmoothingMode::HighSpeed);
    m_canvas.RenderUnscrolled(*graphics, {0, 0, float(side), float(side)});
}

void CSchematicWnd::DrawPanPicture(platform::Graphics& graphics, const platform::RectF& rect)
{
    platform::SolidBrush background{platform::Color(GetSchematicColour(kStyleColorBackground))};
    graphics.FillRectangle(&background, rect);
    if (m_panPicture == nullptr)
        return;
    const platform::PointF origin = m_canvas.GetOrigin();
    const float right = std::min(origin.X + rect.Width, float(m_panPicture->GetWidth()));
    const float bottom = std::min(origin.Y + rect.Height, float(m_panPicture->GetHeight()));
    const float left = std::max(origin.X, 0.0f);
    const float top = std::max(origin.Y, 0.0f);
    if (right - left > kPictureEpsilon && bottom - top > kPictureEpsilon)
        graphics.DrawImage(
            m_panPicture.get(),
            platform::RectF{left - origin.X, top - origin.Y, right - left, bottom - top}, left, top,
            right - left, bottom - top, platform::Unit::Pixel);
}

void CSchematicWnd::RefreshHover()
{
    if (!Exists())
        return;
    platform::WindowSystem& system = platform::WindowSystem::Get();
    const platform::WindowPoint point = ScreenToClient(system.GetCursorPos());
    uint32_t flags = 0;
    if (system.IsKeyDown(platform::kVkControl))
        flags |= platform::kMkControl;
    if (system.IsKeyDown(platform::kVkShift))
        flags |= platform::kMkShift;
    DispatchMouseMove(flags, point, false);
}
