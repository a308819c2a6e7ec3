#pragma once
// Brushes and pens of the 2-D drawing API. A brush fills, a pen strokes; each can make an
// independent copy of itself, which is how paint-tool values are copied.

#include "platform/draw/Color.h"

#include <memory>

namespace platform
{

enum class BrushType
{
    SolidColor = 0,
};

class Brush
{
public:
    virtual ~Brush() = default;
    virtual BrushType GetType() const = 0;
    // A new brush equal to this one, owned by the caller.
    virtual std::unique_ptr<Brush> Clone() const = 0;

protected:
    Brush() = default;
    Brush(const Brush&) = default;
    Brush& operator=(const Brush&) = default;
};

class SolidBrush : public Brush
{
public:
    explicit SolidBrush(Color color) : m_color(color) {}
    BrushType GetType() const override { return BrushType::SolidColor; }
    std::unique_ptr<Brush> Clone() const override;
    Color GetColor() const { return m_color; }
    void SetColor(Color color) { m_color = color; }

private:
    Color m_color;
};

class Pen
{
public:
    explicit Pen(Color color, float width = 1.0f) : m_color(color), m_width(width) {}
    std::unique_ptr<Pen> Clone() const;
    Color GetColor() const { return m_color; }
    float GetWidth() const { return m_width; }

private:
    Color m_color;
    float m_width;
};

} // namespace platform
