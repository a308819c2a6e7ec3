#pragma once
// The vector icons of the connector commands: a plus (add), a cross (remove), the letter N
// (rename) and a triangle (move up or down), drawn in pixels of their rectangle.

#include "editor/support/graphics/GraphicsObj.h"

#include <cstdint>

// The line colour that the owning button sets before each draw.
class CGOConnectorCommandIcon : public CGraphicsObj
{
public:
    uint32_t GetLineColour() const { return m_lineColour; }
    void SetLineColour(uint32_t argb) { m_lineColour = argb; }

protected:
    explicit CGOConnectorCommandIcon(const platform::RectF& rect) { m_rect = rect; }

    uint32_t m_lineColour = 0xff000000;
};

class CGOIconAddConnector : public CGOConnectorCommandIcon
{
public:
    static constexpr int kKind = 23;
    explicit CGOIconAddConnector(const platform::RectF& rect) : CGOConnectorCommandIcon(rect) {}
    int GetKind() const override { return kKind; }
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
};

class CGOIconRemoveConnector : public CGOConnectorCommandIcon
{
public:
    static constexpr int kKind = 24;
    explicit CGOIconRemoveConnector(const platform::RectF& rect) : CGOConnectorCommandIcon(rect) {}
    int GetKind() const override { return kKind; }
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
};

class CGOIconRenameConnector : public CGOConnectorCommandIcon
{
public:
    static constexpr int kKind = 22;
    explicit CGOIconRenameConnector(const platform::RectF& rect) : CGOConnectorCommandIcon(rect) {}
    int GetKind() const override { return kKind; }
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
};

class CGOIconMoveConnector : public CGOConnectorCommandIcon
{
public:
    static constexpr int kKind = 21;
    static constexpr int kUp = 0;
    static constexpr int kDown = 1;

    CGOIconMoveConnector(int direction, const platform::RectF& rect)
        : CGOConnectorCommandIcon(rect), m_direction(direction)
    {
    }
    int GetKind() const override { return kKind; }
    // Filled first when the fill colour is not transparent, then outlined.
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

    int GetDirection() const { return m_direction; }
    uint32_t GetFillColour() const { return m_fillColour; }
    void SetFillColour(uint32_t argb) { m_fillColour = argb; }

private:
    int m_direction;
    uint32_t m_fillColour = 0x00ffffff;
};
