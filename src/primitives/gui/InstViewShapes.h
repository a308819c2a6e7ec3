#pragma once
// Shapes drawn on a view: input 1 gives the area (grid units), input 2 the paint tool, whose
// pen outlines the shape or, without a pen, whose brush fills it. Every drawing request is
// passed on after the shape, drawn or not, so the shape lies under what follows.

#include "primitives/gui/InstViewBase.h"

#include <memory>

class CPaintTool;

namespace platform
{
class Brush;
class Pen;
} // namespace platform

// The pen or brush of a paint tool prepared for the request's origin and zoom; neither when
// the input has no tool.
struct ShapePaint
{
    platform::Pen* pen = nullptr;
    platform::Brush* brush = nullptr;
    // The scaled copies that pen and brush point at, owned by the paint.
    std::unique_ptr<platform::Pen> scaledPen;
    std::unique_ptr<platform::Brush> scaledBrush;
    bool IsEmpty() const { return pen == nullptr && brush == nullptr; }
};
ShapePaint PullShapePaint(CInst& component, int input, int32_t passId, platform::PointF origin,
                          float zoom);
// Input's float, or the fallback when the input has no link.
float InputFloatOr(CInst& component, int input, int32_t passId, float fallback);

class CInstViewShape : public CInstViewBase
{
public:
    CInstViewShape(int16_t typeId, CInstCustom* parent, platform::PointF position,
                   bool firstInputOnly);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;

protected:
    virtual void DrawShape(int32_t passId, platform::Graphics& graphics, platform::PointF origin,
                           float zoom) = 0;
    // The area of input 1 in pixels and the paint of input 2; false when either is missing.
    bool PullAreaAndPaint(int32_t passId, platform::PointF origin, float zoom,
                          platform::RectF& pixels, ShapePaint& paint);

private:
    // Requests that arrive at another input are neither drawn nor passed on.
    bool m_firstInputOnly;
};

// A rectangle with a corner diameter (input 3, 0 when unlinked, its magnitude used); square
// corners below 0.1 pixel.
class CInstViewDrawRect final : public CInstViewShape
{
public:
    // Made under this id (that of its descriptor) also when asked for 218.
    static constexpr int16_t kTypeId = 219;
    CInstViewDrawRect(int16_t typeId, CInstCustom* parent, platform::PointF position);

protected:
    void DrawShape(int32_t passId, platform::Graphics& graphics, platform::PointF origin,
                   float zoom) override;
};

// A rounded rectangle with the corner diameter of input 3 (1 when unlinked).
class CInstViewDrawRoundRect final : public CInstViewShape
{
public:
    // Made under this id (that of its descriptor) also when asked for 53.
    static constexpr int16_t kTypeId = 98;
    CInstViewDrawRoundRect(int16_t typeId, CInstCustom* parent, platform::PointF position);

protected:
    void DrawShape(int32_t passId, platform::Graphics& graphics, platform::PointF origin,
                   float zoom) override;
};

class CInstViewDrawEllipse final : public CInstViewShape
{
public:
    // Made under this id (that of its descriptor) also when asked for 220.
    static constexpr int16_t kTypeId = 221;
    CInstViewDrawEllipse(int16_t typeId, CInstCustom* parent, platform::PointF position);

protected:
    void DrawShape(int32_t passId, platform::Graphics& graphics, platform::PointF origin,
                   float zoom) override;
};

// The area's diagonal from its top-left corner; a brush paints a line 0.2 grid units wide.
class CInstViewDrawLine final : public CInstViewShape
{
public:
    static constexpr int16_t kTypeId = 62;
    CInstViewDrawLine(int16_t typeId, CInstCustom* parent, platform::PointF position);

protected:
    void DrawShape(int32_t passId, platform::Graphics& graphics, platform::PointF origin,
                   float zoom) override;
};

// An arc (start angle input 3, sweep input 4, degrees clockwise) of the area's ellipse; a
// brush fills it closed by its chord.
class CInstViewDrawArc final : public CInstViewShape
{
public:
    static constexpr int16_t kTypeId = 109;
    CInstViewDrawArc(int16_t typeId, CInstCustom* parent, platform::PointF position);

protected:
    void DrawShape(int32_t passId, platform::Graphics& graphics, platform::PointF origin,
                   float zoom) override;
};

class CInstViewDrawPie final : public CInstViewShape
{
public:
    static constexpr int16_t kTypeId = 386;
    CInstViewDrawPie(int16_t typeId, CInstCustom* parent, platform::PointF position);

protected:
    void DrawShape(int32_t passId, platform::Graphics& graphics, platform::PointF origin,
                   float zoom) override;
};

// A pen of 0.2 grid units painted with the brush, for lines that a brush draws.
std::unique_ptr<platform::Pen> MakeBrushPen(const platform::Brush* brush, float zoom);
