// The headings of the export dialogs: their font, set on the control when it is taken over, and
// how they are drawn.
#include "editor/support/export/SectionHeader.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/DialogModelWindow.h"
#include "platform/ui/WindowTestSupport.h"

#include <cstdint>

using namespace platform;
using testsupport::WindowLayerTest;

namespace
{

constexpr uint32_t kHeaderId = 8701;

class HeaderDialog : public Dialog
{
public:
    HeaderDialog() : Dialog(8700, "Export", 300, 100)
    {
        AddControl({kHeaderId, DialogControlKind::Static, "Target", {10, 10, 290, 40}});
    }
};

class SectionHeaderTest : public WindowLayerTest
{
};

TEST_F(SectionHeaderTest, TakingTheControlOverGivesItTheBoldOrRegularTahomaOfThirteenPixels)
{
    for (bool bold : {true, false})
    {
        HeaderDialog dialog;
        CSectionHeader header;
        // The flag has to be set before SubclassDlgItem, since the font goes onto the control
        // during that call: weight 700 when it is true, 400 when it is false.
        header.m_bold = bold;
        ASSERT_TRUE(header.SubclassDlgItem(kHeaderId, dialog));
        EXPECT_EQ(dialog.GetDlgItem(kHeaderId)->font, (DialogFont{"Tahoma", 13, bold ? 700 : 400}));
    }
    HeaderDialog dialog;
    CSectionHeader header;
    // An id that the dialog does not hold is refused, and the heading that is there keeps its
    // unset font height of 0.
    EXPECT_FALSE(header.SubclassDlgItem(999, dialog));
    EXPECT_EQ(dialog.GetDlgItem(kHeaderId)->font.height, 0);
}

TEST_F(SectionHeaderTest, DrawnFromTheCornerInItsColoursTransparentUnlessCleared)
{
    HeaderDialog dialog;
    CSectionHeader header;
    header.SubclassDlgItem(kHeaderId, dialog);
    DialogControl& control = *dialog.GetDlgItem(kHeaderId);
    DialogControlPaint paint;
    EXPECT_TRUE(header.OnCtlColor(control, paint));
    EXPECT_TRUE(paint.transparent);
    EXPECT_TRUE(paint.atTopLeft);
    EXPECT_EQ(paint.textColour, 0xFF404040u);
    EXPECT_FALSE(paint.underline);

    // The flag is read at each OnCtlColor, so changing it after the takeover still works. The same
    // paint is passed again, which shows that the earlier true is overwritten.
    header.m_transparent = false;
    header.OnCtlColor(control, paint);
    EXPECT_FALSE(paint.transparent);
    EXPECT_EQ(paint.backgroundColour, 0xFF545454u);

    // On the drawn dialog the background fills the text's box from the top-left corner.
    DialogModelWindow window(dialog);
    ASSERT_TRUE(window.Open("Export"));
    window.Update();
    const Bitmap& surface = window.GetSurface();
    // Row 10 is the top row of the control. The background pixels are counted, not required right
    // across, because the filled box is as wide as the text and glyphs may cover part of it.
    int background = 0;
    for (int32_t x = 10; x < 290; ++x)
        background += surface.GetPixel(x, 10) == 0xFF545454u ? 1 : 0;
    EXPECT_GT(background, 0);
    // Row 39 is the last one inside the control, whose rectangle ends at 40. Text 13 pixels high
    // drawn from row 10 ends well above it, so background here would mean that the whole control
    // had been filled.
    for (int32_t x = 10; x < 290; ++x)
        EXPECT_NE(surface.GetPixel(x, 39), 0xFF545454u) << x;
}

} // namespace
