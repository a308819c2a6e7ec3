// The navigator and bookmark strips: entry layout from the strip's height, scroll limits and
// truncated positions, state colours, bookmark buttons and their texts, hit results, and the
// pictures (thumbnails, view area, parent and wireless markers) probed offscreen.

#include "editor/schematic/HandleFixture.h"

#include "editor/schematic/SchematicCanvas.h"
#include "editor/support/graphics/GOViewportItems.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "style/UiStyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{

// Each channel within the tolerance.
bool Near(uint32_t a, uint32_t b, int tolerance = 24)
{
    // All four bytes are compared, alpha included, so colours that differ only in opacity by more
    // than the tolerance do not match. With the default of 24, 0x40 against 0x58 still passes and
    // 0x40 against 0x59 fails.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

// The colour over an opaque background.
uint32_t Over(uint32_t colour, uint32_t background)
{
    const int alpha = int(colour >> 24);
    // The result starts fully opaque and the loop stops before the alpha byte, so it can be
    // compared directly with a drawn pixel.
    uint32_t result = 0xff000000;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const int top = int((colour >> shift) & 0xff);
        const int bottom = int((background >> shift) & 0xff);
        // The integer division truncates: 200 at alpha 128 over 100 gives (25600 + 12700) / 255 =
        // 150. Alpha 255 gives exactly the top colour and alpha 0 exactly the bottom one.
        result |= uint32_t((top * alpha + bottom * (255 - alpha)) / 255) << shift;
    }
    return result;
}

uint32_t Ui(int32_t id)
{
    // The id must belong to an existing setting, because the result is dereferenced at once.
    return GetUiSetting(id)->colour;
}

class ViewportItemsTest : public ::testing::Test
{
protected:
    ViewportItemsTest()
    {
        canvas.SetEngine(&s.synth);
        // The root starts out as the current module. Entries for it therefore count as current,
        // which shows in their colours and bookmark buttons, until a test picks another module.
        s.synth.m_currentModule = s.root;
    }

    // A module with a box, placed in the parent at (x, y).
    CInstCustom* Module(CInstCustom* parent, uint16_t x, uint16_t y, const std::string& label)
    {
        CInstCustom* module = s.AddModule(parent);
        module->m_x = x;
        module->m_y = y;
        module->SetLabel(label);
        return module;
    }
    // A new entry of the list's kind for the module, appended.
    CGOViewportItem* Entry(CGONavigatorItemList& list, CInstCustom* module)
    {
        // The overload is chosen by the list's static type, so a navigator list gets navigator
        // entries and a bookmark list gets bookmark entries. The caller works with both through
        // the common base pointer.
        auto* entry = new CGONavigatorItem(&canvas, module);
        list.Append(entry);
        return entry;
    }
    CGOViewportItem* Entry(CGOBookmarkItemList& list, CInstCustom* module)
    {
        auto* entry = new CGOBookmarkItem(&canvas, module);
        list.Append(entry);
        return entry;
    }

    // Members are destroyed in reverse order: both lists go before the canvas they point to, and
    // the canvas before the schematic whose synth it was given. Keep the declarations in this
    // order.
    HandleSchematic s;
    CSchematicCanvas canvas{nullptr};
    CGONavigatorItemList navigator{&canvas};
    CGOBookmarkItemList bookmarks{&canvas};
};

// One layout input and its expected result. firstX is where entry 0 starts even when it is
// scrolled out of view. With no entries it is never compared, and both visible indices are -1.
struct LayoutCase
{
    int entries;
    float width;
    float scroll;
    float firstX;
    int firstVisible;
    int lastVisible;
    float minScroll;
};

class ViewportLayout : public ViewportItemsTest, public ::testing::WithParamInterface<LayoutCase>
{
};

// At height 60 an entry is trunc(1.33 * 60) = trunc(79.8) = 79 wide, and entries follow each other
// without a gap. In the scrolled case they start at -97, -18 and 61, so entry 0 ends at -18 and
// the first visible index is 1.
TEST_P(ViewportLayout, EntriesAreTrunc133TimesTheHeightFromTheTruncatedScrollPlusThree)
{
    const LayoutCase& c = GetParam();
    for (int i = 0; i < c.entries; ++i)
        Entry(navigator, s.root);
    // The scroll is set before the first layout and may lie beyond the minimum: -100.7 is still
    // laid out as -100 although the minimum is -43.
    navigator.SetScroll(c.scroll);
    EXPECT_TRUE(navigator.SetRect({0, 0, c.width, 60}));
    // Setting the same rectangle again reports that nothing changed.
    EXPECT_FALSE(navigator.SetRect({0, 0, c.width, 60}));
    EXPECT_FLOAT_EQ(navigator.GetMinScroll(), c.minScroll);
    // An entry that is only partly in view counts as visible. At width 200 without scrolling,
    // entry 2 runs from 161 to 240 and is still the last visible one.
    EXPECT_EQ(navigator.GetFirstVisible(), c.firstVisible);
    EXPECT_EQ(navigator.GetLastVisible(), c.lastVisible);
    for (int i = 0; i < c.entries; ++i)
        EXPECT_EQ(navigator.GetItem(size_t(i))->GetRect(),
                  (platform::RectF{c.firstX + 79.0f * float(i), 0, 79, 60}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewportLayout,
    ::testing::Values(LayoutCase{3, 400, 0, 3, 0, 2, 0},
                      // 3 x 79 + 6 = 243 in 200: 43 too many.
                      LayoutCase{3, 200, 0, 3, 0, 2, -43},
                      // -100.7 truncates to -100: the first entry starts at -97, out of view.
                      LayoutCase{3, 200, -100.7f, -97, 1, 2, -43},
                      LayoutCase{0, 200, 0, 0, -1, -1, 0}));

TEST_F(ViewportItemsTest, ColoursFollowHoverAndCurrentAndUnknownKindsReadAsBackground)
{
    CGOViewportItem* nav = Entry(navigator, s.root);
    CGOViewportItem* mark = Entry(bookmarks, s.root);
    // Bit 0 of the state is hover and bit 1 is current, and the sum is the offset into four
    // consecutive styles: 0 plain, 1 hovered, 2 current, 3 both.
    for (int state = 0; state < 4; ++state)
    {
        SCOPED_TRACE(state);
        // The entries are not told about the change; GetColor must pick up the current module from
        // the synth when it is asked.
        s.synth.m_currentModule = (state & 2) != 0 ? s.root : nullptr;
        nav->SetHover((state & 1) != 0);
        mark->SetHover((state & 1) != 0);
        EXPECT_EQ(nav->GetColor(0), Ui(kUiStyleNavigatorItemBackground + state));
        EXPECT_EQ(nav->GetColor(1), Ui(kUiStyleNavigatorItemBorder + state));
        EXPECT_EQ(nav->GetColor(2), Ui(kUiStyleNavigatorItemCaption + state));
        EXPECT_EQ(nav->GetColor(7), nav->GetColor(0));
        EXPECT_EQ(mark->GetColor(2), Ui(kUiStyleBookmarkItemCaption + state));
    }
    EXPECT_EQ(nav->GetColor(3), Ui(496));
    EXPECT_EQ(mark->GetColor(4), Ui(544));
    EXPECT_EQ(bookmarks.GetColor(22), Ui(535));
    EXPECT_EQ(navigator.GetColor(26), Ui(531));
    EXPECT_EQ(navigator.GetColor(3), Ui(488));
    CGOViewportItemBookmarkBtn* button = nav->GetBookmarkButton();
    button->SetHover(true);
    EXPECT_EQ(button->GetColor(5), Ui(kUiStyleNavigatorAddBookmarkText + 1));
    // Hover is still set here, so the expected offset of 2 also shows that pressed takes
    // precedence over hover.
    button->SetPressed(true);
    EXPECT_EQ(button->GetColor(0), Ui(kUiStyleNavigatorBookmarkBackground + 2));
    EXPECT_EQ(button->GetColor(9), button->GetColor(0));
    // This entry is still hovered and current from the last round of the loop, yet its button
    // reads the plain style: the button follows its own hover and pressed flags, not those of the
    // entry.
    EXPECT_EQ(mark->GetBookmarkButton()->GetColor(1), Ui(kUiStyleBookmarkBookmarkBorder));
}

TEST_F(ViewportItemsTest, BookmarkButtonsShowTheKeyOnEveryEntryAndTheAddSignOnlyOnTheCurrent)
{
    CInstCustom* inner = Module(s.root, 10, 10, "Inner");
    CGOViewportItem* top = Entry(navigator, s.root);
    CGOViewportItem* nav = Entry(navigator, inner);
    navigator.SetRect({0, 0, 300, 60});
    // The root is current, so its button shows without a bookmark; the inner module is neither
    // current nor bookmarked yet.
    EXPECT_TRUE(top->GetBookmarkButton()->IsVisible());
    EXPECT_FALSE(nav->GetBookmarkButton()->IsVisible());
    ASSERT_TRUE(canvas.SetBookmark(H(inner), 0));
    EXPECT_EQ(nav->GetBookmarkText(), "F1");
    EXPECT_TRUE(nav->GetBookmarkButton()->IsVisible());
    // The canvas's own bookmark entry shows the same key.
    ASSERT_EQ(canvas.GetBookmarkList().GetCount(), 1u);
    // SetBookmark has added this entry to the list that the canvas keeps itself, which is separate
    // from the fixture's bookmarks list.
    EXPECT_EQ(canvas.GetBookmarkList().GetItem(0)->GetBookmarkText(), "F1");
    // 24 x 12 at the thumbnail's bottom right, 5 in from both edges.
    const platform::RectF thumb = nav->GetThumbRect();
    // Entry 1 starts at 3 + 79 = 82. The thumbnail is inset by 5 at the left and right, 15 at the
    // top and 8 at the bottom, which leaves 79 - 10 = 69 by 60 - 23 = 37.
    EXPECT_EQ(thumb, (platform::RectF{87, 15, 69, 37}));
    EXPECT_EQ(nav->GetBookmarkButton()->GetRect(),
              (platform::RectF{thumb.X + thumb.Width - 29, thumb.Y + thumb.Height - 17, 24, 12}));
}

TEST_F(ViewportItemsTest, HitTestsNameTheButtonTheEntryOrTheList)
{
    CGOViewportItem* entry = Entry(navigator, s.root);
    navigator.SetRect({0, 0, 300, 60});
    const platform::RectF button = entry->GetBookmarkButton()->GetRect();
    struct Case
    {
        // The entry spans x from 3 to 82. The second point lies above its thumbnail, the third in
        // the strip but right of the entry, and the fourth outside the 300 wide strip, where the
        // hit is null and is mapped to -1.
        platform::PointF point;
        int kind;
    } cases[] = {{{button.X + 2, button.Y + 2}, kKindViewportBookmarkButton},
                 {{10, 5}, kKindViewportItem},
                 {{200, 30}, kKindViewportItemList},
                 {{400, 30}, -1}};
    for (const Case& c : cases)
    {
        CGraphicsObj* hit = navigator.HitTest(c.point);
        EXPECT_EQ(hit != nullptr ? hit->GetKind() : -1, c.kind);
    }
}

TEST_F(ViewportItemsTest, AHiddenBookmarkButtonIsNotHitAndTheEntryIsInstead)
{
    CInstCustom* inner = Module(s.root, 10, 10, "Inner");
    Entry(navigator, s.root);
    CGOViewportItem* nav = Entry(navigator, inner);
    navigator.SetRect({0, 0, 300, 60});
    CGOViewportItemBookmarkBtn* button = nav->GetBookmarkButton();
    // Neither bookmarked nor current: the button hides though its own flag is set.
    ASSERT_FALSE(button->IsVisible());
    // A hidden button still has its place in the layout, so the same point can be tested before
    // and after it appears.
    const platform::RectF place = button->GetRect();
    const platform::PointF inside{place.X + 2, place.Y + 2};
    EXPECT_EQ(button->HitTest(inside), nullptr);
    EXPECT_EQ(nav->HitTest(inside), nav);
    EXPECT_EQ(navigator.HitTest(inside), nav);
    ASSERT_TRUE(canvas.SetBookmark(H(inner), 0));
    // The bookmark alone makes the button hittable; no new layout is needed in between.
    EXPECT_EQ(navigator.HitTest(inside), button);
}

TEST_F(ViewportItemsTest, MarkersScaleTheComponentIntoTheThumbnail)
{
    CInstCustom* inner = Module(s.root, 0, 0, "Inner");
    BoxInst* box = s.Box(0, 0, 21, 10, inner);
    CGOViewportItem* entry = Entry(navigator, inner);
    navigator.SetRect({0, 0, 300, 60});
    // Extent (26, 14) grows to at least (55, 39): k = min(69 / 55, 37 / 39).
    EXPECT_EQ(entry->GetContentExtent(), (platform::SizeF{55, 39}));
    // The height is the tighter limit: 37 / 39 is about 0.95 while 69 / 55 is about 1.25. One
    // factor serves both axes, so the content keeps its proportions.
    const float k = 37.0f / 39.0f;
    EXPECT_FLOAT_EQ(entry->GetThumbScale(), k);
    // The second argument is a margin in content units, scaled along with the component. It adds
    // 10 to both sides, giving 16 by 14 before scaling, and the thumbnail's corner at (8, 15) is
    // added after scaling.
    const platform::RectF marker = entry->GetMarkerRect(box, 5);
    EXPECT_FLOAT_EQ(marker.X, 15 * k + 8);
    EXPECT_FLOAT_EQ(marker.Y, 5 * k + 15);
    EXPECT_FLOAT_EQ(marker.Width, 16 * k);
    EXPECT_FLOAT_EQ(marker.Height, 14 * k);
    // Another module's component has no marker here.
    EXPECT_EQ(Entry(navigator, s.root)->GetMarkerRect(box, 5), platform::RectF{});
    EXPECT_EQ(entry->GetCaption(), "Inner");
    EXPECT_EQ(navigator.GetItem(1)->GetCaption(), "");
}

// Pictures
// ---------------------------------------------------------------------------------------------

class ViewportPicture : public ViewportItemsTest
{
protected:
    // The list drawn into a new picture of its size.
    void Draw(CGOViewportItemList& list, float width = 300)
    {
        // The layout comes first, so rectangles read after this call match the picture. The bitmap
        // is replaced each time, so pixels needed for a comparison must be read before the next
        // call.
        list.SetRect({0, 0, width, 60});
        picture = std::make_unique<platform::Bitmap>(int32_t(width), 60);
        platform::Graphics graphics(picture.get());
        list.Draw(&graphics, 1, {0, 0});
    }
    uint32_t At(platform::PointF point) const
    {
        // Coordinates are truncated to whole pixels, and a picture must have been drawn first.
        return picture->GetPixel(int32_t(point.X), int32_t(point.Y));
    }

    std::unique_ptr<platform::Bitmap> picture;
};

TEST_F(ViewportPicture, AnEmptyModuleShowsOnlyTheBackgroundAndTheCurrentOneItsViewArea)
{
    CInstCustom* empty = Module(s.root, 0, 0, "Empty");
    CGOViewportItem* entry = Entry(bookmarks, empty);
    Draw(bookmarks);
    const platform::RectF thumb = entry->GetThumbRect();
    const uint32_t background = Ui(kUiStyleBookmarkItemBackground);
    // The probe at (28, 25) lies inside the thumbnail but clear of the bookmark button's place,
    // which starts at (48, 35).
    EXPECT_TRUE(Near(At({thumb.X + 20, thumb.Y + 10}), background));
    // Outside the entries the strip's colour.
    EXPECT_TRUE(Near(At({200, 30}), Ui(535)));
    ASSERT_NE(entry->GetThumbnail(), nullptr);
    EXPECT_EQ(entry->GetThumbnail()->GetWidth(), 69);
    // Shown: outside the (empty) view area the thumbnail is shaded.
    s.synth.m_currentModule = empty;
    Draw(bookmarks);
    // Two things change once the module is current: the background moves to the current style,
    // offset 2, and the translucent shade lies over it, so the expected colour is blended from
    // both.
    EXPECT_TRUE(Near(At({thumb.X + 20, thumb.Y + 10}),
                     Over(Ui(543), Ui(kUiStyleBookmarkItemBackground + 2))));
}

TEST_F(ViewportPicture, ThumbnailsDrawTheContentAndTheParentMarkerPointsAtTheNextEntry)
{
    CInstCustom* inner = Module(s.root, 20, 10, "Inner");
    CInstCustom* innermost = Module(inner, 5, 5, "Deep");
    s.synth.m_currentModule = innermost;
    CGOViewportItem* top = Entry(navigator, s.root);
    Entry(navigator, inner);
    Entry(navigator, innermost);
    Draw(navigator);
    // The top entry circles where Inner lies and an arrow runs to the next thumbnail.
    const platform::RectF marker = top->GetMarkerRect(inner, 5);
    // A component outside the entry's module yields an empty rectangle, and the probe points below
    // would then mean nothing.
    ASSERT_GT(marker.Width, 0);
    const platform::PointF centre{std::round(marker.X + marker.Width / 2),
                                  std::round(marker.Y + marker.Height / 2)};
    const float radius = std::max(marker.Width, marker.Height) / 2;
    EXPECT_TRUE(Near(At(centre), Ui(528)));
    const platform::RectF next = navigator.GetItem(1)->GetThumbRect();
    // The probe is halfway between the circle's right edge and the left edge of the next
    // thumbnail. The looser tolerance accepts a pixel that takes on only part of the arrow's
    // colour.
    EXPECT_TRUE(Near(At({(centre.X + radius + next.X) / 2, centre.Y}), Ui(530), 60));
    // The thumbnail is cached until released.
    const platform::Bitmap* cached = top->GetThumbnail();
    ASSERT_NE(cached, nullptr);
    Draw(navigator);
    // Comparing pointers shows that the second drawing reused the bitmap instead of making a new
    // one.
    EXPECT_EQ(top->GetThumbnail(), cached);
    // With true the thumbnail of this entry, which is in view, is kept; with false it is dropped
    // as well.
    navigator.ReleaseThumbnails(true);
    EXPECT_EQ(top->GetThumbnail(), cached);
    navigator.ReleaseThumbnails(false);
    EXPECT_EQ(top->GetThumbnail(), nullptr);
}

TEST_F(ViewportPicture, AWirelessTrailIsOneCircleForOneEndAndTwoJoinedForTwo)
{
    CInstCustom* inner = Module(s.root, 40, 30, "Inner");
    BoxInst* a = s.Box(0, 0, 10, 4);
    BoxInst* b = s.Box(0, 0, 40, 30, inner);
    s.synth.m_currentModule = inner;
    CGOViewportItem* top = Entry(navigator, s.root);
    CGOViewportItem* below = Entry(navigator, inner);
    Draw(navigator);
    const platform::RectF ma = top->GetMarkerRect(a, 5);
    const platform::RectF mb = below->GetMarkerRect(b, 5);
    const platform::PointF ca{std::round(ma.X + ma.Width / 2), std::round(ma.Y + ma.Height / 2)};
    const platform::PointF cb{std::round(mb.X + mb.Width / 2), std::round(mb.Y + mb.Height / 2)};
    const platform::PointF middle{(ca.X + cb.X) / 2, (ca.Y + cb.Y) / 2};
    // Drawn without a trail, these pixels serve as the baseline. The trail colours are blended
    // over them, so the later expectations depend on what lies underneath.
    const uint32_t plainA = At(ca);
    const uint32_t plainMiddle = At(middle);
    const uint32_t plainB = At(cb);
    // Start and current are the same component, so there is one end only, and it takes the current
    // end's colour, 532.
    canvas.m_followWirelessStart = H(a);
    canvas.m_followWirelessCurrent = H(a);
    Draw(navigator);
    EXPECT_TRUE(Near(At(ca), Over(Ui(532), plainA), 8));
    EXPECT_EQ(At(middle), plainMiddle);
    EXPECT_EQ(At(cb), plainB);
    canvas.m_followWirelessCurrent = H(b);
    Draw(navigator);
    EXPECT_TRUE(Near(At(cb), Over(Ui(532), plainB), 8));
    // Once the trail has moved on to b, the start changes from colour 532 to 533, and 532 marks
    // the new current end.
    EXPECT_TRUE(Near(At(ca), Over(Ui(533), plainA), 8));
    // The joining line has to change at least one channel by more than 6 against the baseline.
    EXPECT_FALSE(Near(At(middle), plainMiddle, 6));
    canvas.ClearFollowWireless();
}

} // namespace
