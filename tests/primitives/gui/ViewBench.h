#pragma once
// A bench for view chains and bitmap components: value sources of the drawing types, a view
// host above the chain, a chain end that paints a rectangle, and drawing into a bitmap.

#include "graph/ModuleGuiFixture.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/StringFormat.h"
#include "primitives/gui/InstDrawLoop.h"
#include "primitives/gui/InstViewBase.h"
#include "support/ComponentFixture.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

// One output of a type answering whatever value of that type is set.
class DrawValueSource : public CInst
{
public:
    DrawValueSource(CInstCustom* parent, int type) : CInst(0, parent, {0, 0})
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        m_outputs.back()->SetType(type);
    }
    float R2L_GetFloat(int32_t, int) override { return floatValue; }
    int32_t R2L_GetInt(int32_t, int) override { return intValue; }
    bool R2L_GetBoolean(int32_t, int) override { return boolValue; }
    std::string R2L_GetString(int32_t, int) override { return stringValue; }
    platform::RectF* R2L_GetArea(int32_t, int) override { return area ? &*area : nullptr; }
    platform::Bitmap* R2L_GetBitmap(int32_t, int) override { return bitmap.get(); }
    platform::Color* R2L_GetColor(int32_t, int) override { return colour ? &*colour : nullptr; }
    float* R2L_GetColorMatrix(int32_t, int) override { return matrix ? matrix->data() : nullptr; }
    platform::Font* R2L_GetFont(int32_t, float zoom, int) override
    {
        fontZooms.push_back(zoom);
        return font.get();
    }
    platform::StringFormat* R2L_GetStringFormat(int32_t, int) override { return format.get(); }
    BitmapArray* R2L_GetBitmapArray(int32_t, int) override { return bitmapArray; }

    float floatValue = 0;
    int32_t intValue = 0;
    bool boolValue = false;
    std::string stringValue;
    std::optional<platform::RectF> area;
    std::unique_ptr<platform::Bitmap> bitmap;
    std::optional<platform::Color> colour;
    std::optional<std::array<float, 25>> matrix;
    std::unique_ptr<platform::Font> font;
    std::unique_ptr<platform::StringFormat> format;
    BitmapArray* bitmapArray = nullptr;
    std::vector<float> fontZooms;
};

// The end of a chain: at each draw it fills its area (grid units, by the coordinate rule) with
// its colour and records the pass; mouse points that reach it are recorded too.
class FillSink : public CInst
{
public:
    explicit FillSink(CInstCustom* parent) : CInst(0, parent, {0, 0})
    {
        m_inputs.push_back(new CConnectorIn(this, 0, -1, 1));
        m_inputs.back()->SetType(kCtView);
    }
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int) override
    {
        passes.push_back(passId);
        lastClip = clip;
        lastFlags = flags;
        lastZoom = zoom;
        if (onDraw)
            onDraw(passId);
        const platform::SolidBrush brush(colour);
        if (graphics != nullptr)
            graphics->FillRectangle(&brush, ViewRectToPixels(area, origin, zoom));
    }
    void L2R_Mouse(int32_t, CMouseEventInfo& event, int) override
    {
        mousePoints.push_back(event.m_point);
    }
    CMouseTarget* L2R_GetMousePositionInfo(int32_t, platform::PointF point, int) override
    {
        positionPoints.push_back(point);
        return nullptr;
    }

    platform::RectF area{0, 0, 0, 0};
    platform::Color colour{0xFF00FF00};
    std::vector<int32_t> passes;
    platform::RectF lastClip{};
    uint32_t lastFlags = 0;
    float lastZoom = 0;
    std::function<void(int32_t)> onDraw;
    std::vector<platform::PointF> mousePoints;
    std::vector<platform::PointF> positionPoints;
};

class ViewBench : public ComponentFixture
{
protected:
    DrawValueSource* DrawSource(CInst* component, int input, int type)
    {
        auto* source = new DrawValueSource(schematic.root, type);
        schematic.root->m_content->AddComponent(source);
        schematic.Link(source, 0, component, input);
        return source;
    }
    // A draw loop from start up to end in steps, each number from a source of its own.
    CInstDrawLoop* DrawLoop(float start, float step, float end)
    {
        auto* loop = Add<CInstDrawLoop>();
        DrawSource(loop, 1, kCtFloat)->floatValue = start;
        DrawSource(loop, 2, kCtFloat)->floatValue = step;
        DrawSource(loop, 3, kCtFloat)->floatValue = end;
        return loop;
    }
    ParentView* Host(CInst* component)
    {
        auto* host = new ParentView(schematic.root);
        schematic.root->m_content->AddComponent(host);
        schematic.Link(host, 0, component, 0);
        return host;
    }
    FillSink* Sink(CInst* component, platform::RectF area, uint32_t argb = 0xFF00FF00,
                   int output = 0)
    {
        auto* sink = new FillSink(schematic.root);
        schematic.root->m_content->AddComponent(sink);
        sink->area = area;
        sink->colour = platform::Color(argb);
        schematic.Link(component, output, sink, 0);
        return sink;
    }
    // The chain from the component drawn into the bitmap at the zoom and origin.
    void Draw(CInst* first, platform::Bitmap& bitmap, float zoom = 8,
              platform::PointF origin = {0, 0})
    {
        platform::Graphics graphics(&bitmap);
        first->L2R_Draw(first->NewPassId(), &graphics, origin, zoom,
                        {0, 0, float(bitmap.GetWidth()), float(bitmap.GetHeight())}, 0, 0);
    }
};

// A picture of one colour.
inline std::unique_ptr<platform::Bitmap> SolidBitmap(int32_t width, int32_t height, uint32_t argb)
{
    auto bitmap = std::make_unique<platform::Bitmap>(width, height);
    for (uint32_t& pixel : bitmap->GetPixels())
        pixel = argb;
    return bitmap;
}

inline uint32_t Alpha(uint32_t argb)
{
    return argb >> 24;
}
inline uint32_t Red(uint32_t argb)
{
    return (argb >> 16) & 0xFF;
}
inline uint32_t Green(uint32_t argb)
{
    return (argb >> 8) & 0xFF;
}
inline uint32_t Blue(uint32_t argb)
{
    return argb & 0xFF;
}
