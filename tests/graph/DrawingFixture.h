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
#include "style/SchematicStyle.h"
#include "style/StyleSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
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
            if (drawtest::Near(picture.GetPixel(x, y), colour, tolerance))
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
            if (drawtest::Near(pixel, colour, tolerance))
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

class DrawingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetSchematicStyle().ResetForTest();
        platform::ResetProcessState();
    }
    void TearDown() override
    {
        GetSchematicStyle().ResetForTest();
        platform::ResetProcessState();
    }

    // Style values by id, as the settings file writes them ("#aarrggbb" or a number); read
    // from the next drawing on.
    void SetStyle(const std::vector<std::pair<int32_t, std::string>>& values)
    {
        std::string text;
        for (const auto& [id, value] : values)
            text += SchematicStyleName(id) + " = " + value + "\n";
        CreateFolderPath(GetSettingsFolder());
        ASSERT_TRUE(WriteTextFile(GetSchematicSettingsPath(), text));
        GetSchematicStyle().ResetForTest();
    }

    ScopedUserFolders m_folders;
};
