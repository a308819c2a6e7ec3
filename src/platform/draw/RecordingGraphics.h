#pragma once
// A graphics that paints nothing and records every painting step with its geometry in device
// coordinates: for tests of what drawing code draws, and for measuring without a target.

#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"

#include <vector>

namespace platform
{

class RecordingGraphics : public Graphics
{
public:
    enum class Kind
    {
        Fill,
        Stroke,
        Image,
        Clear,
        Text,
    };

    struct Record
    {
        Kind kind = Kind::Fill;
        // Fills and strokes: the path in device coordinates (no pixel offset).
        GraphicsPath path;
        // Fills and text: the brush's type; strokes: the pen's brush's type.
        BrushType brushType = BrushType::SolidColor;
        // The solid colour of the brush or pen, or of the clear; opaque black otherwise.
        Color color;
        // Strokes: the pen's width in world units and its dash style.
        float penWidth = 0;
        DashStyle dashStyle = DashStyle::Solid;
        // Text: the laid-out box of the shown lines in world coordinates, their count, and the
        // bytes of text the layout took in.
        RectF textBounds;
        int textLines = 0;
        size_t textLaidOut = 0;
        // Images: the source rectangle and the destination's upper left, upper right and lower
        // left corners in device coordinates.
        RectF source;
        PointF corners[3];
        Matrix transform;
        Region clip;
    };

    RecordingGraphics() = default;

    const std::vector<Record>& GetRecords() const { return m_records; }
    void ClearRecords() { m_records.clear(); }

protected:
    Status PaintFill(const GraphicsPath& devicePath, const Brush& brush) override;
    Status PaintStroke(const GraphicsPath& worldPath, const Pen& pen) override;
    Status PaintImage(const Bitmap& image, const RectF& source, const PointF* corners,
                      const ImageAttributes* attributes) override;
    Status PaintClear(Color color) override;
    Status PaintText(const detail::TextLayout& layout, const Brush& brush) override;

private:
    Record& Add(Kind kind);

    std::vector<Record> m_records;
};

} // namespace platform
