/*
 * Checks which text measurer is in force, the widths it gives in grid units, and the label and
 * title sizes built on them. The installed measurer is shared by the process, so each test first
 * passes null to get the font measurer back.
 */
#include "editor/support/TextMeasurer.h"
#include "editor/support/FakeTextMeasurer.h"
#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "editor/support/graphics/GOStdPrimitiveTitle.h"

#include <gtest/gtest.h>

namespace
{

// Measuring graphics of the installed measurer for one test.
class MeasuringGraphics
{
public:
    // Construction and destruction each look up the current measurer, so the same one has to be
    // installed at both moments.
    MeasuringGraphics() : m_graphics(GetTextMeasurer().CreateMeasuringGraphics()) {}
    ~MeasuringGraphics() { GetTextMeasurer().DeleteMeasuringGraphics(m_graphics); }
    // A copy would hand the same graphics back twice.
    MeasuringGraphics(const MeasuringGraphics&) = delete;
    MeasuringGraphics& operator=(const MeasuringGraphics&) = delete;
    platform::Graphics* Get() const { return m_graphics; }

private:
    platform::Graphics* m_graphics;
};

} // namespace

TEST(TextMeasurer, FontMeasurerIsInstalledAndComesBack)
{
    SetTextMeasurer(nullptr);
    // The address is kept to show that null brings back the very same object.
    ITextMeasurer& installed = GetTextMeasurer();
    FakeTextMeasurer fake;
    SetTextMeasurer(&fake);
    EXPECT_EQ(&GetTextMeasurer(), &fake);
    SetTextMeasurer(nullptr);
    EXPECT_EQ(&GetTextMeasurer(), &installed);
    // Made after the fake is taken out, so these graphics come from the font measurer.
    MeasuringGraphics graphics;
    EXPECT_NE(graphics.Get(), nullptr);
}

TEST(TextMeasurer, MeasuresInGridUnitsWithTheEditorFonts)
{
    SetTextMeasurer(nullptr);
    ITextMeasurer& measurer = GetTextMeasurer();
    MeasuringGraphics graphics;
    // 8.8-pixel Arial at 8 pixels per unit: the advances plus a sixth of the em at both ends.
    EXPECT_NEAR(measurer.MeasureTextWidth(graphics.Get(), "Out", ITextMeasurer::Font::kLabel),
                2.14f, 0.02f);
    EXPECT_NEAR(measurer.MeasureTextWidth(graphics.Get(), "Title", ITextMeasurer::Font::kTitle),
                2.445f, 0.02f);
    // Empty text gives 0, without the padding at the ends; null graphics give 0 too.
    EXPECT_EQ(measurer.MeasureTextWidth(graphics.Get(), "", ITextMeasurer::Font::kLabel), 0);
    EXPECT_EQ(measurer.MeasureTextWidth(nullptr, "Out", ITextMeasurer::Font::kLabel), 0);
}

TEST(TextMeasurer, LabelsAndTitlesMeasureTheirTextPlusMargin)
{
    SetTextMeasurer(nullptr);
    MeasuringGraphics graphics;
    CGOStdPrimitiveInputLabel label(0, "Out", 0);
    // The margin is 1.75 units for an input label, 3.89 in total, and 3 for a title, 5.445 in
    // total.
    EXPECT_NEAR(label.MeasureSize(graphics.Get(), 0, 0).Width, 2.14f + 1.75f, 0.02f);
    CGOStdPrimitiveTitle badge(platform::RectF{}, "Title", false);
    EXPECT_NEAR(badge.MeasureSize(graphics.Get(), 0, 0).Width, 2.445f + 3, 0.02f);
}
