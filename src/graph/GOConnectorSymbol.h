#pragma once
// The type record of a connector data type and the glyph that shows it.

#include "editor/support/GraphicsObj.h"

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
    void Draw(platform::Graphics* graphics, float zoom, platform::PointF position) override;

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
