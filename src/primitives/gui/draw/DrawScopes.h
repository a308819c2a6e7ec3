#pragma once
// Scopes that change a graphics' smoothing or clip for one drawing call and put back exactly
// what they found when they end (in reverse order of nesting, as scopes on the stack do).

#include "platform/draw/DrawEnums.h"
#include "platform/draw/Geometry.h"

#include <memory>

namespace platform
{
class Graphics;
class GraphicsPath;
class Region;
} // namespace platform

class CRenderHintScope
{
public:
    CRenderHintScope(const CRenderHintScope&) = delete;
    CRenderHintScope& operator=(const CRenderHintScope&) = delete;
    // Smoothing mode first, text rendering hint second.
    ~CRenderHintScope();

protected:
    CRenderHintScope(platform::Graphics& graphics, platform::SmoothingMode smoothing,
                     platform::TextRenderingHint textHint);

private:
    platform::Graphics& m_graphics;
    platform::SmoothingMode m_savedSmoothing;
    platform::TextRenderingHint m_savedTextHint;
};

// High-quality smoothing; text grid-fitted for ClearType with the flag, else antialiased.
class CSmoothingScope : public CRenderHintScope
{
public:
    CSmoothingScope(platform::Graphics& graphics, bool clearType);
};

// No smoothing; text grid-fitted for ClearType with the flag, else the system default.
class CNoSmoothingScope : public CRenderHintScope
{
public:
    CNoSmoothingScope(platform::Graphics& graphics, bool clearType);
};

class CClipScope
{
public:
    CClipScope(const CClipScope&) = delete;
    CClipScope& operator=(const CClipScope&) = delete;
    // The saved clip back (Replace).
    ~CClipScope();

protected:
    explicit CClipScope(platform::Graphics& graphics);
    platform::Graphics& m_graphics;

private:
    std::unique_ptr<platform::Region> m_savedClip;
};

// The clip combined with a rectangle, a path or a region by the mode.
class CClipRectScope : public CClipScope
{
public:
    CClipRectScope(platform::Graphics& graphics, const platform::RectF& rect,
                   platform::CombineMode mode);
};

class CClipPathScope : public CClipScope
{
public:
    CClipPathScope(platform::Graphics& graphics, const platform::GraphicsPath* path,
                   platform::CombineMode mode);
};

class CClipRegionScope : public CClipScope
{
public:
    CClipRegionScope(platform::Graphics& graphics, const platform::Region* region,
                     platform::CombineMode mode);
};
