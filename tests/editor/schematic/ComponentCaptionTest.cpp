// Captions of component labels: the box's geometry in numbers and in pixels, centring over a
// narrow component, the font size, and nothing at all for an empty label.
#include "editor/schematic/ComponentCaption.h"

#include "editor/schematic/UiFont.h"
#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "style/SchematicStyle.h"
#include "style/StyleSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

// Colours are 0xAARRGGBB. Paper, fill, border and text differ by a full 255 in at least one
// channel, far beyond the tolerances used below.
constexpr uint32_t kPaper = 0xffffffff;
constexpr uint32_t kFill = 0xff0000ff;
constexpr uint32_t kBorder = 0xffff0000;
constexpr uint32_t kText = 0xff00ff00;

// Opaque caption colours of our own, given through the user's settings file, so that pixels
// tell the parts of the caption apart.
class ComponentCaption : public testing::Test
{
protected:
    void SetUp() override
    {
        // The style is reset before the settings are written, so that its next use reads the
        // colours given here and not values kept from earlier.
        GetSchematicStyle().ResetForTest();
        CreateFolderPath(GetSettingsFolder());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with other
        // colours.
        ASSERT_TRUE(WriteTextFile(GetSchematicSettingsPath(),
                                  "ColorCaptionBackground1 = #ff0000ff\n"
                                  "ColorCaptionBackground2 = #0000ff\n"
                                  "ColorCaptionBorder = #ffff0000\n"
                                  "ColorCaptionText = #ff00ff00\n"
                                  "FloatCaptionBorder = 0.25\n"
                                  "FloatCaptionCorner = 0.5\n"));
    }
    // Drops the test colours again, so that later users of the shared style do not inherit them.
    void TearDown() override { GetSchematicStyle().ResetForTest(); }

    ScopedUserFolders m_folders;
};

// The text's box as the caption measures it.
platform::RectF Measure(const platform::Graphics& graphics, const std::string& text, float scale)
{
    // The font size is 1.1 schematic units times the scale. The layout area is far wider than the
    // labels used here, which keeps each of them on one line.
    const auto font = CreateUiFont(GetUiFontFace(7), 1.1f * scale);
    platform::RectF box;
    graphics.MeasureString(text, font.get(), platform::RectF(0, 0, 1000, 1000000), nullptr, &box);
    return box;
}

bool Near(uint32_t actual, uint32_t expected, int tolerance = 40)
{
    // Compares alpha, red, green and blue separately. The casts to int come before the
    // subtraction, as an unsigned difference would wrap when the actual value is the smaller one.
    // The tolerance itself still passes, which leaves room for smoothed edges.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((actual >> shift) & 0xff) - int((expected >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

TEST_F(ComponentCaption, BoxFollowsTheMeasuredText)
{
    platform::Bitmap picture(200, 80, platform::kPixelFormat32bppArgb);
    platform::Graphics graphics(&picture);
    struct Case
    {
        const char* text;
        float x, y, width, scale;
    };
    // The cases cover a label wider than its component (1 × 4 = 4 pixels), one that fits (3 × 8 =
    // 24 pixels for a single letter), and a scale so small that the minimum font size applies.
    for (const Case& c : {Case{"Label", 2, 3, 10, 4}, Case{"A much longer label", 2, 3, 1, 4},
                          Case{"x", 0.5f, 0.25f, 3, 8}, Case{"Tiny", 1, 1, 2, 0.5f}})
    {
        SCOPED_TRACE(c.text);
        const platform::RectF text = Measure(graphics, c.text, c.scale);
        const float margin = 0.3f * text.Height;
        float left = c.x * c.scale;
        // Half of the excess goes to each side. A text 44 pixels wide over a component of 4 at x =
        // 8 would start at 8 - 20 = -12.
        if (text.Width > c.width * c.scale)
            left -= (text.Width - c.width * c.scale) / 2;
        const CaptionLayout layout =
            LayoutComponentCaption(graphics, c.text, {c.x, c.y}, c.width, c.scale);
        // At scale 0.5 the size would be 0.55, so the lower limit of 1 takes over.
        EXPECT_FLOAT_EQ(layout.fontSize, std::max(1.0f, 1.1f * c.scale));
        EXPECT_FLOAT_EQ(layout.box.X, left + text.X);
        // The margin is taken off the top but not off the left: the box begins at the text's
        // measured left edge, and the text is drawn one margin further in.
        EXPECT_FLOAT_EQ(layout.box.Y, c.y * c.scale + text.Y - margin);
        EXPECT_FLOAT_EQ(layout.box.Width, text.Width + 2 * margin);
        // The height holds 0.3 of the text height above the text and 0.1 below. A text 10 pixels
        // high gives a box of 14, with 3 above and 1 below.
        EXPECT_FLOAT_EQ(layout.box.Height, 1.4f * text.Height);
        // The text starts on whole pixels, while the box keeps its fractions.
        EXPECT_EQ(layout.textOrigin.X, std::round(layout.box.X + margin));
        EXPECT_EQ(layout.textOrigin.Y, std::round(layout.box.Y + margin));
    }
}

TEST_F(ComponentCaption, WideCaptionIsCentredOverItsComponent)
{
    platform::Bitmap picture(10, 10, platform::kPixelFormat32bppArgb);
    platform::Graphics graphics(&picture);
    const platform::RectF text = Measure(graphics, "A much longer label", 4);
    const CaptionLayout layout =
        LayoutComponentCaption(graphics, "A much longer label", {10, 0}, 2, 4);
    // Taking text.X off gives back the left edge before any margin. The text is centred without
    // its margins, so the box's own centre lies further right.
    const float textCentre = layout.box.X - text.X + text.Width / 2;
    // The component spans 10 to 12, so its centre is 11 × 4 = 44 pixels.
    EXPECT_NEAR(textCentre, (10 + 2.0f / 2) * 4, 1e-3);
}

TEST_F(ComponentCaption, DrawsFillBorderAndTextInTheBox)
{
    constexpr float kScale = 16;
    platform::Bitmap picture(320, 80, platform::kPixelFormat32bppArgb);
    platform::Graphics graphics(&picture);
    graphics.Clear(platform::Color(kPaper));
    DrawComponentCaption(&graphics, "Caption", {1, 1}, 12, kScale);

    // The same arguments as for the drawing, so the pixels probed below follow from the layout and
    // not from fixed positions.
    const CaptionLayout layout = LayoutComponentCaption(graphics, "Caption", {1, 1}, 12, kScale);
    const platform::RectF& box = layout.box;
    const int left = int(std::lround(box.X));
    const int top = int(std::lround(box.Y));
    const int right = int(std::lround(box.X + box.Width));
    const int bottom = int(std::lround(box.Y + box.Height));
    const int middle = (top + bottom) / 2;
    // The border is 4 pixels wide across the edge; the text starts 6 pixels in.
    EXPECT_TRUE(Near(picture.GetPixel(left, middle), kBorder));
    // The right edge is exclusive, so the last column inside the box is right - 1.
    EXPECT_TRUE(Near(picture.GetPixel(right - 1, middle), kBorder));
    // Past the border, which covers 2 pixels on the inside, and before the text.
    EXPECT_TRUE(Near(picture.GetPixel(left + 4, middle), kFill));
    // Between the border and the text again, this time within the top margin.
    EXPECT_TRUE(Near(picture.GetPixel((left + right) / 2, top + 3), kFill));
    // These three points lie beyond the 2 pixels that the border reaches outwards, so the paper
    // must be untouched there.
    EXPECT_TRUE(Near(picture.GetPixel(left - 5, middle), kPaper));
    EXPECT_TRUE(Near(picture.GetPixel((left + right) / 2, top - 5), kPaper));
    EXPECT_TRUE(Near(picture.GetPixel((left + right) / 2, bottom + 5), kPaper));
    // The border reaches 2 pixels beyond the box's sides; its rounded corners (radius 4) leave
    // the corner points of that reach out.
    EXPECT_TRUE(Near(picture.GetPixel(left - 2, top - 2), kPaper));
    EXPECT_TRUE(Near(picture.GetPixel(right + 1, bottom + 1), kPaper));
    EXPECT_TRUE(Near(picture.GetPixel(left - 2, middle), kBorder));
    EXPECT_TRUE(Near(picture.GetPixel(right + 1, middle), kBorder));

    // Counts pixels close to the text colour with a wider tolerance, as smoothing mixes glyph
    // edges with the fill. The low limit shows that text was drawn without fixing the glyph
    // shapes.
    int textPixels = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            textPixels += Near(picture.GetPixel(x, y), kText, 60);
    EXPECT_GT(textPixels, 40);
}

TEST_F(ComponentCaption, EmptyLabelDrawsNothing)
{
    platform::Bitmap picture(64, 32, platform::kPixelFormat32bppArgb);
    platform::Graphics graphics(&picture);
    graphics.Clear(platform::Color(kPaper));
    DrawComponentCaption(&graphics, "", {1, 1}, 4, 8);
    // Compared exactly, so even a faint trace of an empty box's border would fail. The assertion
    // stops at the first wrong pixel instead of reporting up to 2048.
    for (uint32_t pixel : picture.GetPixels())
        ASSERT_EQ(pixel, kPaper);
}

TEST_F(ComponentCaption, LeavesTheCallersSmoothingAndTextHint)
{
    platform::Bitmap picture(64, 32, platform::kPixelFormat32bppArgb);
    platform::Graphics graphics(&picture);
    // Both settings are chosen before the call; whatever the drawing uses for itself, the caller
    // must find them in force afterwards.
    graphics.SetSmoothingMode(platform::SmoothingMode::AntiAlias);
    graphics.SetTextRenderingHint(platform::TextRenderingHint::ClearTypeGridFit);
    DrawComponentCaption(&graphics, "Label", {1, 1}, 4, 8);
    EXPECT_EQ(graphics.GetSmoothingMode(), platform::SmoothingMode::AntiAlias);
    EXPECT_EQ(graphics.GetTextRenderingHint(), platform::TextRenderingHint::ClearTypeGridFit);
}

} // namespace
