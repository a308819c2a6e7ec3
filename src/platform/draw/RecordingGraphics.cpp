/*
 * Turns painting calls into a list of records, kept in call order until they are cleared. Each
 * Paint override gets a new record from Add, already stamped with its kind and the transform and
 * clip of that moment, and fills in the fields that its kind uses. The other fields keep their
 * defaults.
 */
#include "platform/draw/RecordingGraphics.h"

#include "platform/draw/Pen.h"
#include "platform/draw/detail/TextLayout.h"

namespace platform
{

namespace
{

Color SolidColorOf(const Brush& brush)
{
    const auto* solid = dynamic_cast<const SolidBrush*>(&brush);
    return solid != nullptr ? solid->GetColor() : Color();
}

} // namespace

// The reference holds until the next Add, which may move the vector's storage, so callers fill the
// record at once.
RecordingGraphics::Record& RecordingGraphics::Add(Kind kind)
{
    Record& record = m_records.emplace_back();
    record.kind = kind;
    record.transform = GetState().transform;
    record.clip = GetState().clip;
    return record;
}

Status RecordingGraphics::PaintFill(const GraphicsPath& devicePath, const Brush& brush)
{
    Record& record = Add(Kind::Fill);
    record.path = devicePath;
    record.brushType = brush.GetType();
    record.color = SolidColorOf(brush);
    return Ok;
}

Status RecordingGraphics::PaintStroke(const GraphicsPath& worldPath, const Pen& pen)
{
    Record& record = Add(Kind::Stroke);
    record.path = worldPath;
    // Strokes arrive in world coordinates, unlike fills, so the recorded copy is transformed here.
    // The pen width below is not scaled with it.
    record.path.Transform(&GetState().transform);
    record.brushType = pen.GetBrush()->GetType();
    record.color = SolidColorOf(*pen.GetBrush());
    record.penWidth = pen.GetWidth();
    record.dashStyle = pen.GetDashStyle();
    return Ok;
}

Status RecordingGraphics::PaintImage(const Bitmap&, const RectF& source, const PointF* corners,
                                     const ImageAttributes*)
{
    Record& record = Add(Kind::Image);
    record.source = source;
    // The corners must point to three points; the fourth follows from them.
    for (int i = 0; i < 3; ++i)
        record.corners[i] = corners[i];
    return Ok;
}

Status RecordingGraphics::PaintClear(Color color)
{
    Add(Kind::Clear).color = color;
    return Ok;
}

Status RecordingGraphics::PaintText(const detail::TextLayout& layout, const Brush& brush)
{
    Record& record = Add(Kind::Text);
    record.brushType = brush.GetType();
    record.color = SolidColorOf(brush);
    record.textBounds = layout.GetBounds();
    record.textLines = layout.GetLinesFilled();
    record.textLaidOut = layout.GetLaidOutLength();
    return Ok;
}

} // namespace platform
