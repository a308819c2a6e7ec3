// CSchematicCanvas: painting the shown module into a graphics (background, grid, content).

#include "editor/schematic/SchematicCanvas.h"

#include "editor/schematic/CanvasDrawingInternal.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/draw/TextureBrush.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

// Every fifth grid line is a major one; a tile holds ten grid units.
constexpr int32_t kMajorLineEvery = 5;
constexpr float kTileUnits = 10.0f;
// The most pixels a side of the grid tile: at a larger zoom the lines are drawn one by one
// instead, few as they are then, and no tile of hundreds of megabytes is made.
constexpr float kMostTileSide = 2048.0f;

// The grid lines in the rectangle (client pixels) one by one: a line at every multiple of the
// zoom in content pixels, every fifth a major one, as the tile shows them.
void DrawGridLines(platform::Graphics& graphics, const platform::RectF& rect,
                   platform::PointF origin, float zoom, uint32_t major, uint32_t minor)
{
    // The pens are one pixel wide at any zoom, as in the tile.
    const platform::Pen majorPen{platform::Color(major), 1};
    const platform::Pen minorPen{platform::Color(minor), 1};
    // One routine serves both axes. Its own origin parameter is a single coordinate and hides the
    // point of the same name outside.
    const auto lines = [&](float low, float high, float origin, const auto& draw)
    {
        // Whole pixels, as the tile's phase takes them.
        const auto shift = float(int32_t(origin));
        const auto first = int64_t(std::ceil((low + shift) / zoom));
        const auto last = int64_t(std::floor((high + shift) / zoom));
        for (int64_t k = first; k <= last; ++k)
            draw(k % kMajorLineEvery == 0 ? majorPen : minorPen, float(k) * zoom - shift);
    };
    // The extra pixel on each side matches the area that FillGrid covers with the tile.
    const float left = rect.X - 1;
    const float top = rect.Y - 1;
    const float right = rect.X + rect.Width + 1;
    const float bottom = rect.Y + rect.Height + 1;
    lines(left, right, origin.X,
          [&](const platform::Pen& pen, float x) { graphics.DrawLine(&pen, x, top, x, bottom); });
    lines(top, bottom, origin.Y,
          [&](const platform::Pen& pen, float y) { graphics.DrawLine(&pen, left, y, right, y); });
}

} // namespace

using namespace canvas_drawing;


void CSchematicCanvas::PaintBackground(platform::Graphics& graphics, const platform::RectF& clip,
                                       platform::PointF origin)
{
    if (!ShowsSchematic())
    {
        // Outside the schematic there is no grid, just one colour, and the default one when there
        // is no engine to ask.
        const uint32_t colour =
            m_engine != nullptr ? m_engine->m_backgroundColour : kDefaultBackgroundColour;
        platform::SolidBrush brush{platform::Color(colour)};
        graphics.FillRectangle(&brush, clip);
        return;
    }
    const float zoom = GetZoom();
    const float side = float(kSchematicExtent) * zoom;
    // The schematic starts at content 0, 0, which lies at minus the origin in client pixels.
    const platform::RectF extent{-origin.X, -origin.Y, side, side};
    // The test turns true two units before the right or bottom edge comes into view. Away from
    // those edges the outer fill and the band are both skipped.
    const bool edgeInView = clip.X + clip.Width > extent.X + extent.Width - 2 * zoom ||
                            clip.Y + clip.Height > extent.Y + extent.Height - 2 * zoom;
    if (edgeInView)
    {
        platform::SolidBrush outside{platform::Color(GetSchematicColour(kStyleColorBackground))};
        graphics.FillRectangle(&outside, clip);
    }
    const platform::RectF inside = platform::IntersectRects(clip, extent);
    if (inside.Width > 0 && inside.Height > 0)
    {
        platform::SolidBrush ground{platform::Color(GetSchematicColour(kStyleColorGridBackground))};
        graphics.FillRectangle(&ground, inside);
        FillGrid(graphics, inside, origin);
    }
    if (edgeInView)
    {
        // The pen draws inward from a rectangle grown by its own width, so the band lies just
        // outside the schematic and touches its edge. At a zoom of 10 it is 19 pixels wide. It
        // comes last, over the outer fill and the pixel by which the grid overhangs.
        const float width = 1.5f * zoom + 4;
        platform::Pen band{platform::Color(GetSchematicColour(kStyleColorGridEnd)), width};
        band.SetAlignment(platform::PenAlignment::Inset);
        graphics.DrawRectangle(&band, extent.X - width, extent.Y - width, side + 2 * width,
                               side + 2 * width);
    }
}

void CSchematicCanvas::FillGrid(platform::Graphics& graphics, const platform::RectF& rect,
                                platform::PointF origin)
{
    const float zoom = GetZoom();
    if (zoom <= 0)
        return;
    const uint32_t major = GetSchematicColour(kStyleColorGridMajor);
    const uint32_t minor = GetSchematicColour(kStyleColorGridMinor);
    // The limit is reached above a zoom of 204.8. The tile is dropped there, and the null test
    // below makes a new one once the zoom falls again.
    if (zoom * kTileUnits > kMostTileSide)
    {
        m_gridTile.reset();
        DrawGridLines(graphics, rect, origin, zoom, major, minor);
        return;
    }
    // The tile is kept between paints and made anew when the zoom or either line colour changes. A
    // further value that alters its look would have to join this test.
    if (m_gridTile == nullptr || m_gridZoom != zoom || m_gridMajor != major || m_gridMinor != minor)
    {
        // The side is rounded to whole pixels, so a zoom of 12.34 gives 123. The lower bound keeps
        // a tiny zoom from asking for an empty bitmap.
        const int32_t tile = std::max(int32_t(std::lround(zoom * kTileUnits)), 1);
        m_gridTile =
            std::make_unique<platform::Bitmap>(tile, tile, platform::kPixelFormat32bppArgb);
        m_gridZoom = zoom;
        m_gridMajor = major;
        m_gridMinor = minor;
        // Major lines come every five units and the tile holds ten, so the pattern repeats after
        // half a tile.
        m_gridStep = std::max(tile / 2, 1);
        std::unique_ptr<platform::Graphics> drawing =
            platform::Graphics::FromImage(m_gridTile.get());
        platform::Pen majorPen{platform::Color(major), 1};
        platform::Pen minorPen{platform::Color(minor), 1};
        for (int32_t k = 0; float(k) * zoom < float(tile); ++k)
        {
            const platform::Pen* pen = k % kMajorLineEvery == 0 ? &majorPen : &minorPen;
            const float at = float(k) * zoom;
            drawing->DrawLine(pen, at, 0, at, float(tile));
            drawing->DrawLine(pen, 0, at, float(tile), at);
        }
    }
    const int32_t step = m_gridStep;
    // The remainder of a negative number is negative in C++, so a step is added before the second
    // one. With a step of 100 an origin of 130 gives 30, and one of -30 gives 70.
    const auto phase = [step](float value)
    {
        const int32_t whole = int32_t(value);
        return float(((whole % step) + step) % step);
    };
    // The brush repeats a window one step wide, cut from the tile at the phase. The tile is twice
    // that size so the window fits at any phase: with a step of 100 and a phase of 30 it spans 30
    // to 130, and the major line at 100 shows at 70.
    platform::TextureBrush brush(
        m_gridTile.get(), platform::WrapMode::Tile,
        platform::RectF{phase(origin.X), phase(origin.Y), float(step), float(step)});
    graphics.FillRectangle(&brush, rect.X - 1, rect.Y - 1, rect.Width + 2, rect.Height + 2);
}

// The clip is in client pixels, and null means no clip. RenderView passes both lists empty to get
// the whole module, so a caller with a list that may be empty must decide beforehand what that
// means.
void CSchematicCanvas::DrawModuleContent(platform::Graphics& graphics, platform::PointF origin,
                                         const platform::RectF* clip, uint32_t flags,
                                         const std::vector<CInst*>& only,
                                         const std::vector<CInst*>& except)
{
    const CInstHandle module = GetCurrentModule();
    if (!module.IsModule())
        return;
    CSmoothingScope smoothing(graphics, false);
    platform::RectF contentClip;
    if (clip != nullptr)
        contentClip = {clip->X + origin.X, clip->Y + origin.Y, clip->Width, clip->Height};
    // The cast relies on the IsModule test above.
    static_cast<CInstCustom*>(module.Get())
        ->DrawContent(&graphics, origin, GetZoom(), clip != nullptr ? &contentClip : nullptr, flags,
                      only, except, m_skippedLink);
}

void CSchematicCanvas::RenderArea(platform::Graphics& graphics, const platform::RectF& clip,
                                  bool single)
{
    const platform::PointF origin = GetOrigin();
    PaintBackground(graphics, clip, origin);
    if (m_engine == nullptr)
        return;
    const uint32_t flags = kDrawCanvas | CModuleContent::kDrawLinksOfListOnly |
                           (single ? kDrawSingleItem : 0) | LinksOrder();
    if (ShowsSchematic())
    {
        // The selected items are left out here, and painting them falls to DrawSelectionOverlay.
        // With nothing selected the list is empty and the whole module is drawn.
        DrawModuleContent(graphics, origin, &clip, flags, {}, ComponentsOf(m_selection));
        return;
    }
    // Outside the editing mode only the module at the view's origin shows: the front panel.
    CInstHandle shown;
    if (HitTestItem(origin, shown))
        DrawModuleContent(graphics, origin, &clip, flags, {shown.Get()}, {});
}

void CSchematicCanvas::RenderView(platform::Graphics& graphics, const platform::RectF& clip,
                                  bool showStrip)
{
    const platform::PointF origin = GetOrigin();
    PaintBackground(graphics, clip, origin);
    if (m_engine == nullptr)
        return;
    // Unlike RenderArea this draws the selected items too, and the overlay then paints them again
    // on top.
    DrawModuleContent(graphics, origin, &clip, kDrawCanvas | LinksOrder(), {}, {});
    DrawSelectionOverlay(graphics, clip, false, false, showStrip, false);
}

void CSchematicCanvas::RenderItem(platform::Graphics& graphics, const platform::RectF& clip,
                                  const CInstHandle& item)
{
    const platform::PointF origin = GetOrigin();
    PaintBackground(graphics, clip, origin);
    if (m_engine == nullptr)
        return;
    // A selected item is drawn by the overlay below, so it is drawn here only when it is not
    // selected.
    if (!IsSelected(item.Get()))
        DrawModuleContent(graphics, origin, &clip, kDrawCanvas | kDrawSingleItem | LinksOrder(),
                          {item.Get()}, {});
    DrawSelectionOverlay(graphics, clip, false, false, true, true);
}

void CSchematicCanvas::RenderUnscrolled(platform::Graphics& graphics, const platform::RectF& clip)
{
    // The origin is fixed at 0, 0, so the scroll position has no effect, while the zoom still
    // counts. No overlay is added.
    PaintBackground(graphics, clip, {0, 0});
    if (m_engine == nullptr)
        return;
    DrawModuleContent(graphics, {0, 0}, &clip, kDrawCanvas | LinksOrder(), {}, {});
}

void CSchematicCanvas::RenderExcept(platform::Graphics& graphics,
                                    const std::vector<CInstHandle>& items, bool single)
{
    // An empty list draws nothing rather than everything. No background is painted either, so the
    // items land on what the graphics already holds.
    if (items.empty() || m_engine == nullptr)
        return;
    const uint32_t flags = kDrawCanvas | CModuleContent::kDrawLinksOfListOnly |
                           (single ? kDrawSingleItem : 0) | LinksOrder();
    DrawModuleContent(graphics, GetOrigin(), nullptr, flags, {}, ComponentsOf(items));
}

void CSchematicCanvas::DrawDetachedModule(platform::Graphics& graphics, const CInstHandle& module,
                                          platform::PointF offset)
{
    if (!module.IsModule())
        return;
    CSmoothingScope smoothing(graphics, false);
    // DrawModuleContent draws the current module, so this one calls the module directly, with the
    // given offset as origin, no clip and no link to skip.
    static_cast<CInstCustom*>(module.Get())
        ->DrawContent(&graphics, offset, GetZoom(), nullptr, kDrawCanvas | LinksOrder(), {}, {},
                      nullptr);
}

void CSchematicCanvas::DrawItems(platform::Graphics& graphics, const platform::RectF& clip,
                                 const std::vector<CInstHandle>& items)
{
    // Without this test an empty list would reach DrawModuleContent as no restriction, and the
    // whole module would be drawn.
    if (items.empty() || m_engine == nullptr)
        return;
    DrawModuleContent(graphics, GetOrigin(), &clip,
                      kDrawCanvas | CModuleContent::kDrawLinksOfListOnly | LinksOrder(),
                      ComponentsOf(items), {});
}
