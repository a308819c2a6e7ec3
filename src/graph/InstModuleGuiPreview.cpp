// The preview of a module's panel in its body: the panel is rendered into a bitmap, kept
// while its size stays, and drawn at the module's place.

#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "platform/ProcessState.h"
#include "platform/draw/Graphics.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/DrawShapes.h"

#include <cmath>

// The bitmap has the view rectangle's size in pixels, and the clip only selects the part of it
// that is copied to the target.
void CInstModuleGui::DrawPanelPreview(platform::PointF position, platform::Graphics* graphics,
                                      float zoom, const platform::RectF* clip, uint32_t flags)
{
    // Written as a negated comparison so that a NaN zoom is turned away along with zero and
    // negative ones.
    if (graphics == nullptr || !(zoom > 0))
        return;
    const platform::RectF view = GetViewRect();
    // Rounding up keeps a partly covered last pixel: a view of 2 by 1 units at zoom 12.3 gives 25
    // by 13 pixels.
    const int32_t width = int32_t(std::ceil(view.Width * zoom));
    const int32_t height = int32_t(std::ceil(view.Height * zoom));
    if (width <= 0 || height <= 0)
        return;
    const platform::RectF whole{0, 0, float(width), float(height)};
    const platform::RectF area = clip != nullptr ? platform::IntersectRects(*clip, whole) : whole;
    platform::Bitmap* bitmap = RenderPanelBitmap(zoom, width, height, area, flags);
    if (bitmap == nullptr)
        return;
    const platform::PointF corner{position.X * zoom, position.Y * zoom};
    if (clip == nullptr)
    {
        graphics->DrawImage(bitmap, {corner.X, corner.Y, float(width), float(height)});
    }
    else if (area.Width > 0 && area.Height > 0)
    {
        // The kept bitmap may have another size than the one asked for, so the source area is
        // scaled to it. With a kept width of 50 and a wanted width of 100 the ratio is 0.5, and an
        // area starting at x 20 is read from x 10.
        const float ratio = float(bitmap->GetWidth()) / float(width);
        graphics->DrawImage(bitmap, {corner.X + area.X, corner.Y + area.Y, area.Width, area.Height},
                            area.X * ratio, area.Y * ratio, area.Width * ratio, area.Height * ratio,
                            platform::Unit::Pixel);
    }
    // The plug-in keeps no previews of modules that its window does not show.
    CSynth* synth = GetSynth();
    // This has to follow the drawing, because the bitmap is a plain pointer into the slot that is
    // emptied here. Only the slot just drawn is freed.
    if (IsPluginRunMode() && synth != nullptr && m_parent != nullptr &&
        m_parent->GetParent() != synth->m_currentModule)
    {
        for (auto& preview : m_previews)
            if (preview.get() == bitmap)
                preview.reset();
    }
}

// The slot keeps ownership, so the returned pointer is valid only until that slot is rendered at
// another size or cleared.
platform::Bitmap* CInstModuleGui::RenderPanelBitmap(float zoom, int32_t width, int32_t height,
                                                    const platform::RectF& clip, uint32_t flags)
{
    std::unique_ptr<platform::Bitmap>* slot = &m_previews[0];
    // The low four bits are compared as one number, not tested as single bits. A rendering found
    // here is returned whatever its size, even when a forced render is asked for.
    if ((flags & kPreviewFlagsMask) == kPreviewSecondBitmap)
    {
        // Any kept rendering serves; only without one is the second slot rendered.
        if (m_previews[0] != nullptr)
            return m_previews[0].get();
        if (m_previews[1] != nullptr)
            return m_previews[1].get();
        slot = &m_previews[1];
    }
    std::unique_ptr<platform::Bitmap>& bitmap = *slot;
    platform::RectF area = clip;
    bool reused = false;
    if (bitmap != nullptr)
    {
        if (bitmap->GetWidth() == width && bitmap->GetHeight() == height)
        {
            if ((flags & kPreviewForceRender) == 0)
                return bitmap.get();
            reused = true;
        }
        else
        {
            bitmap.reset();
        }
    }
    if (bitmap == nullptr)
    {
        bitmap =
            std::make_unique<platform::Bitmap>(width, height, platform::kPixelFormat32bppPArgb);
        // A new bitmap has no earlier content to fall back on, so the whole panel is rendered and
        // the caller's clip is ignored.
        area = {0, 0, float(width), float(height)};
    }
    platform::Graphics graphics(bitmap.get());
    graphics.SetClip(area);
    if (reused)
    {
        // Old pixels must go before drawing, or translucent parts would blend with the previous
        // rendering. A partial area is cleared alone, which keeps the rest of the bitmap.
        const bool whole = area.X <= 0 && area.Y <= 0 && area.X + area.Width >= float(width) &&
                           area.Y + area.Height >= float(height);
        if (whole)
            graphics.Clear(platform::Color(0x00FFFFFF));
        else
            ClearRectTransparent(graphics, area);
    }
    CSmoothingScope smoothing(graphics, false);
    // The origin is zero because the bitmap's corner is the panel's corner.
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_Draw(GetSynth() != nullptr ? NewPassId() : 1, &graphics, {0, 0}, zoom, area,
                         flags);
    return bitmap.get();
}

void CInstModuleGui::ClearPreviewCache()
{
    for (auto& preview : m_previews)
        preview.reset();
}
