#pragma once
// Drawing tests of the component graph: white pictures to draw on, pixel probes with a
// tolerance, and style values of the test's choosing written to the user's settings file.

#include "editor/support/TextMeasurer.h"
#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawTestSupport.h"
#include "platform/draw/Graphics.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/PrimitiveSymbolTable.h"
#include "registry/SymbolBuilders.h"
#include "style/SchematicStyle.h"
#include "style/StyleSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// An opaque white picture with a graphics on it.
struct Canvas
{
    explicit Canvas(int32_t width = 200, int32_t height = 200)
        : picture(width, height, platform::kPixelFormat32bppArgb), graphics(&picture)
    {
        graphics.Clear(platform::Color(kWhite));
    }
    uint32_t At(float x, float y) const { return picture.GetPixel(int32_t(x), int32_t(y)); }
    // True when some pixel differs from white.
    bool HasInk() const
    {
        for (uint32_t pixel : picture.GetPixels())
            if (pixel != kWhite)
                return true;
        return false;
    }
    // The first and last x of the pixels near the colour on row y; -1, -1 when none is.
    std::pair<int32_t, int32_t> SpanNear(int32_t y, uint32_t colour, int tolerance = 40) const
    {
        std::pair<int32_t, int32_t> span{-1, -1};
        for (int32_t x = 0; x < picture.GetWidth(); ++x)
            if (drawtest::IsNear(picture.GetPixel(x, y), colour, tolerance))
            {
                if (span.first < 0)
                    span.first = x;
                span.second = x;
            }
        return span;
    }
    int CountNear(uint32_t colour, int tolerance = 40) const
    {
        int count = 0;
        for (uint32_t pixel : picture.GetPixels())
            if (drawtest::IsNear(pixel, colour, tolerance))
                ++count;
        return count;
    }

    static constexpr uint32_t kWhite = 0xffffffff;
    platform::Bitmap picture;
    platform::Graphics graphics;
};

// The width in pixels of the tab of a connector label drawn at the zoom in a rectangle width
// grid units wide: the text cut to fit, plus the margin, at most the width.
inline float ExpectedLabelTabWidth(platform::Graphics& graphics, const std::string& text,
                                   float width, float zoom)
{
    const std::string fitted = FitLabelText(&graphics, text, width);
    const float measured =
        GetTextMeasurer().MeasureTextWidth(&graphics, fitted, ITextMeasurer::Font::kLabel) +
        CGOStdPrimitiveLabel::kMargin;
    return std::min(measured, width) * zoom;
}

// The name of a schematic style entry.
inline std::string SchematicStyleName(int32_t id)
{
    for (const CConfigEntry& entry : GetSchematicStyle().GetTable())
        if (entry.id == id)
            return entry.name;
    return {};
}

// Schematic style values of the test's choosing, written to the settings file of a user
// folder of the test's own; the style and the process state are reset when it begins and ends.
class DrawingStyle
{
public:
    DrawingStyle() { Reset(); }
    ~DrawingStyle() { Reset(); }
    DrawingStyle(const DrawingStyle&) = delete;
    DrawingStyle& operator=(const DrawingStyle&) = delete;

    static void Reset()
    {
        GetSchematicStyle().ResetForTest();
        platform::ResetProcessState();
    }
    // Style values by id, as the settings file writes them ("#aarrggbb" or a number); read
    // from the next drawing on.
    void Set(const std::vector<std::pair<int32_t, std::string>>& values)
    {
        std::string text;
        for (const auto& [id, value] : values)
            text += SchematicStyleName(id) + " = " + value + "\n";
        CreateFolderPath(GetSettingsFolder());
        ASSERT_TRUE(WriteTextFile(GetSchematicSettingsPath(), text));
        GetSchematicStyle().ResetForTest();
    }

private:
    ScopedUserFolders m_folders;
};

// The descriptors built afresh in run mode 0 (with their graphics) for the life of the scope, so
// that labels a test adds to a descriptor go with it. Components made in the scope must go
// before it ends.
class FreshDescriptors
{
public:
    FreshDescriptors()
    {
        SetRunMode(0);
        ResetPrimitiveSymbolTable();
    }
    ~FreshDescriptors() { ResetPrimitiveSymbolTable(); }
    FreshDescriptors(const FreshDescriptors&) = delete;
    FreshDescriptors& operator=(const FreshDescriptors&) = delete;

    // Gives the connectors of a type's descriptor labels with their texts, then fits the
    // descriptor as the registry does; a text per connector index on its side.
    static void AddLabels(int typeId, bool inputs,
                          const std::vector<std::pair<int, std::string>>& texts)
    {
        CPrimitiveSymbol* symbol = GetPrimitiveSymbol(typeId);
        ASSERT_NE(symbol, nullptr);
        for (const auto& [index, text] : texts)
        {
            const auto& connectors = inputs ? symbol->GetInputs() : symbol->GetOutputs();
            ASSERT_LT(size_t(index), connectors.size());
            // Connector row r sits at y 2r + 1; its label's row index is r - 1.
            const auto row = static_cast<unsigned>((connectors[index]->GetY() - 1) / 2 - 1);
            if (inputs)
                symbol->AddGraphic(std::make_unique<CGOStdPrimitiveInputLabel>(row, text, 0.0f));
            else
                symbol->AddGraphic(std::make_unique<CGOStdPrimitiveOutputLabel>(row, text, 0.0f));
        }
        CMeasuringGraphicsScope measuring;
        FitSymbolWidth(measuring.Get(), symbol);
    }
};

// The bounding box of the pixels near the colour inside a rectangle of the picture; empty
// (width 0) when none is.
inline platform::RectF InkBounds(const Canvas& canvas, const platform::RectF& area, uint32_t colour,
                                 int tolerance = 60)
{
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    const int32_t x0 = std::max(0, int32_t(area.X));
    const int32_t y0 = std::max(0, int32_t(area.Y));
    const int32_t x1 = std::min(canvas.picture.GetWidth(), int32_t(area.X + area.Width));
    const int32_t y1 = std::min(canvas.picture.GetHeight(), int32_t(area.Y + area.Height));
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            if (drawtest::IsNear(canvas.picture.GetPixel(x, y), colour, tolerance))
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    return {float(left), float(top), float(right - left + 1), float(bottom - top + 1)};
}

class DrawingTest : public testing::Test
{
protected:
    void SetUp() override { DrawingStyle::Reset(); }
    void TearDown() override { DrawingStyle::Reset(); }

    void SetStyle(const std::vector<std::pair<int32_t, std::string>>& values)
    {
        m_style.Set(values);
    }

    DrawingStyle m_style;
};
