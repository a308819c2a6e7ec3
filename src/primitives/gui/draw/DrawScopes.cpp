/*
 * Saves a graphics' settings on construction, applies new ones and puts the old ones back on
 * destruction. Two base classes do the saving and restoring, one for smoothing and text hint and
 * one for the clip; the derived classes only choose what to apply. Each scope holds a reference,
 * so the graphics must outlive it.
 */
#include "primitives/gui/draw/DrawScopes.h"

#include "platform/draw/Graphics.h"

// The initializers read both old settings before the body changes them.
CRenderHintScope::CRenderHintScope(platform::Graphics& graphics, platform::SmoothingMode smoothing,
                                   platform::TextRenderingHint textHint)
    : m_graphics(graphics), m_savedSmoothing(graphics.GetSmoothingMode()),
      m_savedTextHint(graphics.GetTextRenderingHint())
{
    graphics.SetSmoothingMode(smoothing);
    graphics.SetTextRenderingHint(textHint);
}

CRenderHintScope::~CRenderHintScope()
{
    m_graphics.SetSmoothingMode(m_savedSmoothing);
    m_graphics.SetTextRenderingHint(m_savedTextHint);
}

CSmoothingScope::CSmoothingScope(platform::Graphics& graphics, bool clearType)
    : CRenderHintScope(graphics, platform::SmoothingMode::HighQuality,
                       clearType ? platform::TextRenderingHint::ClearTypeGridFit
                                 : platform::TextRenderingHint::AntiAlias)
{
}

CNoSmoothingScope::CNoSmoothingScope(platform::Graphics& graphics, bool clearType)
    : CRenderHintScope(graphics, platform::SmoothingMode::None,
                       clearType ? platform::TextRenderingHint::ClearTypeGridFit
                                 : platform::TextRenderingHint::SystemDefault)
{
}

CClipScope::CClipScope(platform::Graphics& graphics)
    : m_graphics(graphics), m_savedClip(std::make_unique<platform::Region>())
{
    // Runs before the body of a derived constructor, so the region saved is the clip as it was
    // before that scope narrowed or changed it.
    graphics.GetClip(m_savedClip.get());
}

CClipScope::~CClipScope()
{
    // Replace is needed here whatever mode the scope applied: intersecting with the saved clip,
    // for example, could not bring back an area that the scope had cut away.
    m_graphics.SetClip(m_savedClip.get(), platform::CombineMode::Replace);
}

CClipRectScope::CClipRectScope(platform::Graphics& graphics, const platform::RectF& rect,
                               platform::CombineMode mode)
    : CClipScope(graphics)
{
    m_graphics.SetClip(rect, mode);
}

CClipPathScope::CClipPathScope(platform::Graphics& graphics, const platform::GraphicsPath* path,
                               platform::CombineMode mode)
    : CClipScope(graphics)
{
    m_graphics.SetClip(path, mode);
}

CClipRegionScope::CClipRegionScope(platform::Graphics& graphics, const platform::Region* region,
                                   platform::CombineMode mode)
    : CClipScope(graphics)
{
    m_graphics.SetClip(region, mode);
}
