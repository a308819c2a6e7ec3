#pragma once
// A line end of a pen's own shape: a path to fill or a path to stroke, in units of the pen's
// width (scaled by the cap's width scale), with the line's end at the origin and the line
// running out along the positive y axis. Pens keep copies of the caps they are given.

#include "platform/draw/DrawEnums.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Status.h"

#include <memory>

namespace platform
{

class CustomLineCap : public StatusHolder
{
public:
    // The fill path wins when both are given; with neither the cap draws nothing of its own.
    CustomLineCap(const GraphicsPath* fillPath, const GraphicsPath* strokePath,
                  LineCap baseCap = LineCap::Flat, float baseInset = 0);
    CustomLineCap(const CustomLineCap& other);
    CustomLineCap& operator=(const CustomLineCap&) = delete;

    std::unique_ptr<CustomLineCap> Clone() const { return std::make_unique<CustomLineCap>(*this); }

    const GraphicsPath* GetFillPath() const { return m_fillPath.get(); }
    const GraphicsPath* GetStrokePath() const { return m_strokePath.get(); }
    LineCap GetBaseCap() const { return m_baseCap; }
    float GetBaseInset() const { return m_baseInset; }

    // The caps and the join of the stroke path's own lines.
    Status SetStrokeCaps(LineCap startCap, LineCap endCap);
    Status GetStrokeCaps(LineCap* startCap, LineCap* endCap) const;
    Status SetStrokeJoin(LineJoin join);
    LineJoin GetStrokeJoin() const { return m_strokeJoin; }
    // The cap's size relative to the pen's width; finite.
    Status SetWidthScale(float scale);
    float GetWidthScale() const { return m_widthScale; }

private:
    std::unique_ptr<GraphicsPath> m_fillPath;
    std::unique_ptr<GraphicsPath> m_strokePath;
    LineCap m_baseCap;
    float m_baseInset;
    LineCap m_strokeStartCap = LineCap::Flat;
    LineCap m_strokeEndCap = LineCap::Flat;
    LineJoin m_strokeJoin = LineJoin::Miter;
    float m_widthScale = 1;
};

} // namespace platform
