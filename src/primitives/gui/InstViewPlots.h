#pragma once
// Values plotted into an area: input 3 gives the values (points or floats), the following
// inputs the value range of each axis. An axis from a (at the left or top edge) to b (at the
// right or bottom edge) maps v to (v - a) * size / (b - a) + edge; a range that is zero or not
// finite draws nothing. Unlinked ranges run from -1 to 1 across and from 1 at the top to -1 at
// the bottom.

#include "primitives/gui/InstViewShapes.h"

#include <vector>

// The horizontal share of the area's width at which value i of count sits: evenly spread, or
// over ten octaves of the index when logarithmic. A single value sits at the left edge.
float GraphFraction(size_t i, size_t count, bool logarithmic);

// A circle of the dot size (input 8, 0.25 when unlinked) at every point.
class CInstViewDrawDots final : public CInstViewShape
{
public:
    static constexpr int16_t kTypeId = 388;
    CInstViewDrawDots(int16_t typeId, CInstCustom* parent, platform::PointF position);

protected:
    void DrawShape(int32_t passId, platform::Graphics& graphics, platform::PointF origin,
                   float zoom) override;
};

// A circle of the dot size (input 7) for every value of a float array.
class CInstViewDrawGraphDots final : public CInstViewShape
{
public:
    static constexpr int16_t kTypeId = 387;
    CInstViewDrawGraphDots(int16_t typeId, CInstCustom* parent, platform::PointF position);

protected:
    void DrawShape(int32_t passId, platform::Graphics& graphics, platform::PointF origin,
                   float zoom) override;
};

// A line (or curve, input 7) through the values of a float array; a brush fills it towards
// the zero line when the range crosses zero, else towards the bottom edge.
class CInstViewDrawLineGraph final : public CInstViewShape
{
public:
    static constexpr int16_t kTypeId = 385;
    CInstViewDrawLineGraph(int16_t typeId, CInstCustom* parent, platform::PointF position);

protected:
    void DrawShape(int32_t passId, platform::Graphics& graphics, platform::PointF origin,
                   float zoom) override;
};

// An open line (or curve, input 8) through the points.
class CInstViewDrawPointLines final : public CInstViewShape
{
public:
    static constexpr int16_t kTypeId = 384;
    CInstViewDrawPointLines(int16_t typeId, CInstCustom* parent, platform::PointF position);

protected:
    void DrawShape(int32_t passId, platform::Graphics& graphics, platform::PointF origin,
                   float zoom) override;
};

// The closed polygon (or closed curve, input 8) of the points.
class CInstViewDrawPolygon final : public CInstViewShape
{
public:
    static constexpr int16_t kTypeId = 642;
    CInstViewDrawPolygon(int16_t typeId, CInstCustom* parent, platform::PointF position);

protected:
    void DrawShape(int32_t passId, platform::Graphics& graphics, platform::PointF origin,
                   float zoom) override;
};
