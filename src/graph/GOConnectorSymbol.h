#pragma once
// The type record of a connector data type and the glyph that shows it.

#include "editor/support/graphics/GraphicsObj.h"

namespace platform
{
class GraphicsPath;
}

#include <cstdint>
#include <string>

class CGOConnectorSymbol : public CGraphicsObj
{
public:
    enum ShapeKind
    {
        kCircle = 0,
        kArray = 1,
        kDouble = 2,
        kMemory = 3,
        kMemoryArray = 4,
        kNone = 5
    };
    static constexpr int kKind = 1000;

    // Derives the glyph shape and the seven style ids from the code.
    CGOConnectorSymbol(int code, const std::string& name);

    int GetKind() const override { return kKind; }
    // Fills and strokes the shape in the type's colours, then draws the type's icon; nothing
    // for a record without a shape. Zoom is pixels per grid unit, position the connector's.
    void Draw(platform::Graphics* graphics, float zoom, platform::PointF position) override;
    // The shape grown a little and moved by the style's shadow offsets, in the shadow colour;
    // nothing when invisible, without a shape or when both offsets are 0.
    void DrawShadow(platform::Graphics* graphics, float zoom, platform::PointF position);
    // Adds the outline of a shape kind in pixels (the shadow's with the flag); false when
    // nothing was added.
    bool AddOutlineToPath(platform::GraphicsPath& path, int shapeKind, float zoom,
                          platform::PointF position, bool shadow);
    // The pixels that Draw and DrawShadow may touch at the zoom and position, the shadow moved
    // by the offsets given (the style's, read once by a caller of many glyphs): the glyph's box
    // and the shadow's, with the border pen's half width and a pixel of smoothing around them.
    platform::RectF GetDrawnBounds(float zoom, platform::PointF position,
                                   platform::PointF shadowOffset) const;
    // The link colour at t <= 0, the highlight colour at t >= 1, interpolated between.
    uint32_t GetLinkColour(float t);
    // The link colour at t <= 0, the contrast colour at t >= 1, interpolated between.
    uint32_t GetLinkContrastColour(float t);

    int GetCode() const { return m_code; }
    std::string GetName() const { return m_name; }
    int GetShapeKind() const { return m_shapeKind; }
    int GetBackgroundId() const { return m_backgroundId; }
    int GetBorderId() const { return m_borderId; }
    int GetShadowId() const { return m_shadowId; }
    int GetIconId() const { return m_iconId; }
    int GetLinkId() const { return m_linkId; }
    int GetLinkHighlightId() const { return m_linkHighlightId; }
    int GetLinkContrastId() const { return m_linkContrastId; }

private:
    // The link colour at t <= 0, the colour of the style id at t >= 1, interpolated between.
    uint32_t BlendLinkColour(int towardsId, float t);

    int m_code;
    std::string m_name;
    int m_shapeKind = kNone;
    int m_backgroundId = 0;
    int m_borderId = 0;
    int m_shadowId = 0;
    int m_iconId = 0;
    int m_linkId = 0;
    int m_linkHighlightId = 0;
    int m_linkContrastId = 0;
};

// True when x, y, width and height of both rectangles are equal (a NaN makes them unequal).
bool AreRectsEqual(const platform::RectF& a, const platform::RectF& b);
