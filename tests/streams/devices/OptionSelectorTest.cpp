/*
 * Tests an option selector as a drawn and clickable component: its size, click areas, single and
 * multiple selection, stored form, row colours and text fitting. A fixture builds a selector in a
 * schematic, sends it mouse events at points relative to it, or feeds it hand-built bytes through
 * the load path, while a subclass logs the selection calls that arrive. Geometry is in schematic
 * units for clicks and in pixels at ten per unit for drawing, so the row edge at 0.5 in the click
 * tests is pixel 5 in the drawing tests. Options are set before a selection is made or loaded, and
 * the disabled set is filled before the clicks, load or drawing that depend on it.
 */
#include "graph/GraphFixture.h"
#include "platform/draw/DrawTestSupport.h"
#include "support/ComponentFixture.h"
#include "support/WorkGrowth.h"

#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/UiFont.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "streams/devices/OptionSelector.h"
#include "style/SchematicStyle.h"

#include <set>

namespace
{

// A selector with options, some of them disabled, that records its selections.
class TestSelector : public CInstOptionSelector
{
public:
    // Starts with an empty disabled set, so each option is enabled until a test fills the set.
    TestSelector(CInstCustom* parent, platform::PointF position)
        : CInstOptionSelector(0, parent, position)
    {
    }
    void SelectOption(int32_t index, bool byUser) override
    {
        // Logged before the base class acts, so an index that the base class then ignores, such as
        // -1 in multiple mode, is still recorded.
        selections.emplace_back(index, byUser);
        CInstOptionSelector::SelectOption(index, byUser);
    }
    // An index outside the options counts as enabled unless a test lists it; the load case with
    // stored index 9 relies on this.
    bool IsOptionDisabled(int32_t index) override { return disabled.count(index) != 0; }

    std::set<int32_t> disabled;
    // The calls in order, as index and byUser. Clicks log true and loading logs false; a
    // deselecting click logs nothing, as it does not pass through SelectOption.
    std::vector<std::pair<int32_t, bool>> selections;
};

class OptionSelector : public ComponentFixture
{
protected:
    // Adds another selector to the same root at each call, so a test can loop over cases. All of
    // them sit at (10, 20), which the expected rectangles build on.
    TestSelector* Make(std::vector<std::string> options, bool single = true)
    {
        auto* selector = new TestSelector(schematic.root, {10, 20});
        schematic.root->m_content->AddComponent(selector);
        selector->SetOptions(std::move(options));
        selector->m_singleSelection = single;
        return selector;
    }
    // A left press at a point relative to the component.
    static void Click(CInstOptionSelector* selector, platform::PointF point,
                      int kind = kMouseLeftDown)
    {
        // The event takes schematic coordinates, so the selector's own position is added: with the
        // selector at (10, 20), the relative point (1, 3) becomes (11, 23).
        CMouseEventInfo event(kind,
                              {float(selector->m_x) + point.X, float(selector->m_y) + point.Y}, 10);
        selector->OnMouse(event);
    }
    // Builds the bytes a selector loads: two floats for the size, then the selection. Multiple
    // mode puts a count before the indexes; single mode has one bare index, with -1 for none, so
    // callers pass exactly one entry there.
    static std::vector<uint8_t> Stored(float width, float height, std::vector<int32_t> indexes,
                                       bool single)
    {
        platform::MemFile file;
        platform::Archive archive(file, platform::Archive::kStore);
        archive << width << height;
        if (!single)
            archive << static_cast<int32_t>(indexes.size());
        for (int32_t index : indexes)
            archive << index;
        return file.Detach();
    }
};

TEST_F(OptionSelector, StartsTwelveWideWithNoSelection)
{
    TestSelector* selector = Make({});
    EXPECT_EQ(selector->m_width, 12);
    EXPECT_EQ(selector->m_height, 8);
    EXPECT_EQ(selector->GetSelectedIndex(), -1);
    EXPECT_EQ(selector->CountSelected(), 0);
    EXPECT_EQ(selector->GetEmptyText(), "<no options>");
    EXPECT_EQ(selector->m_colourBase, kStyleOptionSelectorGroup);
}

TEST_F(OptionSelector, TheBodyHeightFollowsTheOptions)
{
    // The height is 3 plus 2 for each option, with at least one row counted: 5 options give 3 + 10
    // = 13, and no options give 5, the same as one, which leaves room for the empty text.
    const std::pair<size_t, float> cases[] = {{0, 5}, {1, 5}, {2, 7}, {5, 13}};
    for (auto [count, height] : cases)
    {
        TestSelector* selector = Make(std::vector<std::string>(count, "x"));
        EXPECT_EQ(selector->GetBodyHeight(), height) << count;
        // At zoom 2 the rectangle reaches one unit past the body on both sides: X is (10 - 1) * 2
        // = 18 and the width is (12 + 2) * 2 = 28.
        const platform::RectF rect = selector->GetRect(2);
        EXPECT_EQ(rect.X, 18);
        EXPECT_EQ(rect.Y, 40);
        EXPECT_EQ(rect.Width, 28);
        EXPECT_EQ(rect.Height, height * 2);
    }
}

TEST_F(OptionSelector, ResizingRoundsTheWidthAndMovesTheOutputs)
{
    TestSelector* selector = Make({});
    selector->m_outputs.push_back(new CConnectorOut(selector, 0, 14, 3));
    // The width is the dragged x less 2, rounded, and at least 6: 10.5 gives 8.5 and so 9, 10.4
    // gives 8, while 5 and -3 both stop at 6.
    const std::pair<float, float> cases[] = {{5, 6}, {10.5f, 9}, {10.4f, 8}, {20, 18}, {-3, 6}};
    for (auto [dragged, width] : cases)
    {
        selector->Resize({dragged, 8});
        EXPECT_EQ(selector->m_width, width) << dragged;
        // The output starts at offset 14 and must follow the right edge, or its link would stay
        // behind when the body changes width.
        EXPECT_EQ(selector->m_outputs[0]->m_xOffset, int16_t(width));
    }
    // The last case left the width at 6, so this drag changes it to 18 and returns true. The same
    // drag again changes nothing and returns false.
    EXPECT_TRUE(selector->Resize({20, 3}));
    EXPECT_FALSE(selector->Resize({20, 3}));
    // The label box starts 1.5 above the given point, 4 - 1.5 = 2.5, and is 2 wider than the body,
    // 18 + 2 = 20.
    const platform::RectF label = selector->GetLabelRect({3, 4});
    EXPECT_EQ(label.Y, 2.5f);
    EXPECT_EQ(label.Width, 20);
}

TEST_F(OptionSelector, SingleModeClicksSelectAndDeselect)
{
    TestSelector* selector = Make({"a", "b", "c"});
    // Row i takes clicks from y 2.2 + 2i up to 3.8 + 2i, so the disabled row 2 lies at 6.2 to 7.8.
    selector->disabled = {2};
    Click(selector, {1, 2.2f}); // row 0, its top edge
    EXPECT_EQ(selector->GetSelectedIndex(), 0);
    Click(selector, {9.9f, 5}); // row 1
    EXPECT_EQ(selector->GetSelectedIndex(), 1);
    EXPECT_EQ(selector->selections.back(), std::make_pair(1, true));
    Click(selector, {5, 5}); // selected row 1 again: no selection
    EXPECT_EQ(selector->GetSelectedIndex(), -1);
    EXPECT_EQ(selector->CountSelected(), 0);
    Click(selector, {5, 7}); // disabled row 2
    EXPECT_EQ(selector->GetSelectedIndex(), -1);
    // Two calls for four clicks: neither the deselecting click nor the one on the disabled row
    // reaches SelectOption.
    EXPECT_EQ(selector->selections.size(), 2u);
}

TEST_F(OptionSelector, ClicksOutsideTheRowsOrOtherButtonsDoNothing)
{
    TestSelector* selector = Make({"a", "b"});
    // Each point is just off an edge of the rows, which span x 0.5 to 10: left of them, on the
    // excluded right edge, above row 0, twice in the gap between 3.8 and 4.2, and below row 1,
    // which ends at 5.8.
    const platform::PointF misses[] = {{0.4f, 3},  {10, 3},   {5, 2.1f},
                                       {5, 3.85f}, {5, 4.1f}, {5, 6}};
    for (platform::PointF point : misses)
        Click(selector, point);
    Click(selector, {5, 3}, kMouseLeftUp);
    Click(selector, {5, 3}, kMouseRightDown);
    EXPECT_TRUE(selector->selections.empty());
    EXPECT_EQ(selector->GetSelectedIndex(), -1);
}

TEST_F(OptionSelector, RowsOfARoundedLeftSelectorStartFurtherRight)
{
    TestSelector* selector = Make({"a"});
    // The row keeps its width of 9.5 but moves from 0.5 to 10 over to 2 to 11.5, leaving the free
    // space on the left.
    selector->m_roundedRight = false;
    Click(selector, {1.9f, 3});
    EXPECT_EQ(selector->GetSelectedIndex(), -1);
    Click(selector, {2, 3});
    EXPECT_EQ(selector->GetSelectedIndex(), 0);
    Click(selector, {11.5f, 3}); // past the row's straight right edge
    EXPECT_EQ(selector->GetSelectedIndex(), 0);
    // A hit on the selected row deselects it, so the change to -1 proves that 11.4 is still
    // inside, while the click at 11.5 left the selection alone.
    Click(selector, {11.4f, 3});
    EXPECT_EQ(selector->GetSelectedIndex(), -1);
}

TEST_F(OptionSelector, NoOptionsTakeNoClicksAndNoMouseTarget)
{
    TestSelector* selector = Make({});
    Click(selector, {1, 3});
    EXPECT_TRUE(selector->selections.empty());
    EXPECT_EQ(selector->GetMouseTarget({1, 3}), nullptr);
}

TEST_F(OptionSelector, TheMouseTargetCoversTheRows)
{
    TestSelector* selector = Make({"a", "b"});
    // The top left corner of row 0 belongs to the target: the left and top edges are included, the
    // right edge at 10 and the bottom edge at 5.8 are not.
    CMouseTarget* target = selector->GetMouseTarget({0.5f, 2.2f});
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_code, -1);
    EXPECT_NE(selector->GetMouseTarget({9.9f, 5.7f}), nullptr);
    // The target is one area over all the rows, gaps included, although a click in a gap selects
    // nothing.
    EXPECT_NE(selector->GetMouseTarget({5, 4}), nullptr); // between the rows
    EXPECT_EQ(selector->GetMouseTarget({10, 3}), nullptr);
    EXPECT_EQ(selector->GetMouseTarget({5, 5.8f}), nullptr);
    EXPECT_EQ(selector->GetMouseTarget({5, 2.1f}), nullptr);
}

TEST_F(OptionSelector, MultiModeKeepsAByteArray)
{
    TestSelector* selector = Make({"a", "b", "c"}, false);
    // Index 7 is past the three options and is still marked: the marks grow to hold the index and
    // are not limited by the option count.
    selector->SelectOption(7, false);
    std::vector<int32_t> selected;
    selector->ForEachSelected([&](int32_t index) { selected.push_back(index); });
    EXPECT_EQ(selected, (std::vector<int32_t>{7}));
    EXPECT_EQ(selector->GetSelectedIndex(), 7);
    EXPECT_EQ(selector->CountSelected(), 1);
    // In multiple mode -1 neither marks anything nor clears the marks, unlike single mode, where
    // it means no selection.
    selector->SelectOption(-1, false);
    EXPECT_EQ(selector->CountSelected(), 1);
    Click(selector, {1, 3});
    Click(selector, {1, 7});
    // The selected index is the lowest mark. The clicks added 0 and 2 to the 7 marked before, so
    // it is 0 and the count is 3; once 0 is clicked off it becomes 2.
    EXPECT_EQ(selector->GetSelectedIndex(), 0);
    EXPECT_EQ(selector->CountSelected(), 3);
    EXPECT_TRUE(selector->IsSelected(2));
    Click(selector, {1, 3});
    EXPECT_FALSE(selector->IsSelected(0));
    EXPECT_EQ(selector->GetSelectedIndex(), 2);
    // An index beyond the marks is ignored, so 2 and 7 remain.
    selector->DeselectOption(40);
    EXPECT_EQ(selector->CountSelected(), 2);
    EXPECT_FALSE(selector->IsSelected(40));
}

TEST_F(OptionSelector, MarkAndClearDoNotCallTheSubclass)
{
    TestSelector* selector = Make({"a", "b"});
    // Marking changes the selection without the virtual SelectOption, so a subclass does not react
    // to it; the log stays empty to the end.
    selector->MarkSelected(1);
    EXPECT_EQ(selector->GetSelectedIndex(), 1);
    selector->ClearSelection();
    EXPECT_EQ(selector->GetSelectedIndex(), -1);
    // Clearing an already empty selection is allowed and has no effect.
    selector->ClearSelection();
    EXPECT_TRUE(selector->selections.empty());
}

// One stored record with the state and the calls expected after loading it into a selector with
// three options, the third disabled.
struct LoadCase
{
    const char* name;
    bool single;
    int version;
    std::vector<uint8_t> bytes;
    float width;
    std::vector<int32_t> selected; // the indexes selected afterwards, ascending
    std::vector<std::pair<int32_t, bool>> calls;
};

TEST_F(OptionSelector, TheStoredSelectionLoadsAtEachVersion)
{
    // A disabled index is dropped without a call, a single index past the options is kept, and -1
    // is passed on as a call. Widths are rounded and held to at least 6: 12.4 loads as 12 and 3 as
    // 6. Before version 13 nothing is read, so empty bytes load and the default width of 12 stays.
    const LoadCase cases[] = {
        {"single", true, 13, Stored(16, 8, {1}, true), 16, {1}, {{1, false}}},
        {"single none", true, 170, Stored(10, 8, {-1}, true), 10, {}, {{-1, false}}},
        {"single disabled", true, 170, Stored(12, 8, {2}, true), 12, {}, {}},
        {"single past the options", true, 170, Stored(12, 8, {9}, true), 12, {9}, {{9, false}}},
        {"single narrow", true, 170, Stored(3, 8, {0}, true), 6, {0}, {{0, false}}},
        {"multi",
         false,
         170,
         Stored(12.4f, 5, {0, 1, 2}, false),
         12,
         {0, 1},
         {{0, false}, {1, false}}},
        {"multi none", false, 13, Stored(12, 8, {}, false), 12, {}, {}},
        {"before version 13", true, 12, {}, 12, {}, {}},
    };
    for (const LoadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSelector* selector = Make({"a", "b", "c"}, c.single);
        selector->disabled = {2};
        LoadData(selector, c.bytes, c.version);
        EXPECT_EQ(selector->m_width, c.width);
        std::vector<int32_t> selected;
        // Ten indexes are enough to see the largest stored one, 9.
        for (int32_t index = 0; index < 10; ++index)
            if (selector->IsSelected(index))
                selected.push_back(index);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(selector->selections, c.calls);
    }
}

TEST_F(OptionSelector, TheSelectionSavesBackByteForByte)
{
    // The widths are whole numbers of at least 6, because loading would round or raise others and
    // the bytes would differ. Index 5 is past the three options and must survive the round trip.
    const std::pair<std::vector<uint8_t>, bool> cases[] = {
        {Stored(16, 8, {1}, true), true},
        {Stored(12, 7, {-1}, true), true},
        {Stored(9, 8, {0, 2, 5}, false), false},
        {Stored(12, 8, {}, false), false},
    };
    for (const auto& [bytes, single] : cases)
    {
        TestSelector* selector = Make({"a", "b", "c"}, single);
        LoadData(selector, bytes, 170);
        EXPECT_EQ(SaveData(selector), bytes);
    }
}

TEST_F(OptionSelector, ACorruptCountIsRefused)
{
    TestSelector* selector = Make({"a"}, false);
    std::vector<uint8_t> bytes = Stored(12, 8, {}, false);
    // The two floats fill bytes 0 to 7, so byte 8 is the first of the count, which then no longer
    // matches the empty list behind it.
    bytes[8] = 0xFF;
    EXPECT_THROW(LoadData(selector, bytes, 170), platform::ArchiveException);
}

// A damaged record neither gives the body a width its offsets cannot hold nor grows the marks
// to a stored index far past any option.
TEST_F(OptionSelector, DamagedWidthsAndIndexesAreRefusedOrPassedOver)
{
    // A width that is not a number or is huge in either direction is refused with an exception,
    // whereas a merely small one, such as 3, is raised to 6.
    for (float width : {std::numeric_limits<float>::quiet_NaN(), 1e9f, -1e9f})
    {
        TestSelector* selector = Make({"a"}, true);
        EXPECT_THROW(LoadData(selector, Stored(width, 8, {0}, true), 170),
                     platform::ArchiveException)
            << width;
    }
    TestSelector* selector = Make({"a", "b"}, false);
    // The huge index is skipped without an exception, and the valid index 1 stored before it stays
    // selected.
    LoadData(selector, Stored(12, 8, {1, 0x7FFFFFFF}, false), 170);
    EXPECT_TRUE(selector->IsSelected(1));
    EXPECT_FALSE(selector->IsSelected(0x7FFFFFFF));
    EXPECT_EQ(selector->CountSelected(), 1);
}

// Drawing ---------------------------------------------------------------------------------------

constexpr float kZoom = 10;

// Looks up a colour as the drawing should use it, from the selector's style group: part 0 is the
// row's fill and part 2 its text.
uint32_t Setting(int32_t state, int32_t part)
{
    return GetSchematicSetting(SelectorStyleId(kStyleOptionSelectorGroup, state, part))->colour;
}

// Draws the body at offset (0, 0), so a pixel is ten times the unit relative to the component. The
// picture is taller than three rows, which end at pixel 78.
platform::Bitmap Drawn(CInstOptionSelector* selector)
{
    platform::Bitmap picture = drawtest::Picture(140, 120);
    platform::Graphics graphics(&picture);
    selector->DrawBody(&graphics, {0, 0}, kZoom, nullptr, 0);
    return picture;
}

// Whether any pixel of the rectangle has the colour.
bool AnyPixel(const platform::Bitmap& picture, int left, int top, int right, int bottom,
              uint32_t colour, int tolerance = 24)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (drawtest::Near(picture.GetPixel(x, y), colour, tolerance))
                return true;
    return false;
}

TEST_F(OptionSelector, RowsAreFilledInTheColoursOfTheirState)
{
    TestSelector* selector = Make({"a", "b", "c"});
    selector->disabled = {2};
    // Marked directly, so that rows 0, 1 and 2 show the normal, selected and disabled states in
    // one picture.
    selector->MarkSelected(1);
    const platform::Bitmap picture = Drawn(selector);
    // Rows span x 5 to 100 and y 22 + 20 i to 38 + 20 i; probes right of their texts.
    EXPECT_TRUE(drawtest::Near(picture.GetPixel(70, 30), Setting(kStyleSelectorStateNormal, 0)));
    EXPECT_TRUE(drawtest::Near(picture.GetPixel(70, 50), Setting(kStyleSelectorStateSelected, 0)));
    EXPECT_TRUE(drawtest::Near(picture.GetPixel(70, 70), Setting(kStyleSelectorStateDisabled, 0)));
    // Between the rows and right of them nothing is drawn; the right ends are round.
    EXPECT_EQ(drawtest::Alpha(picture, 70, 40), 0);
    EXPECT_EQ(drawtest::Alpha(picture, 102, 30), 0);
    // The corner pixel tells the shapes apart: it is empty at the rounded right end and opaque at
    // the straight left end.
    EXPECT_EQ(drawtest::Alpha(picture, 99, 23), 0);
    EXPECT_EQ(drawtest::Alpha(picture, 6, 23), 255);
    // Each text in its state's colour at the left of its row.
    EXPECT_TRUE(AnyPixel(picture, 5, 22, 30, 38, Setting(kStyleSelectorStateNormal, 2), 60));
    EXPECT_TRUE(AnyPixel(picture, 5, 62, 30, 78, Setting(kStyleSelectorStateDisabled, 2), 40));
}

TEST_F(OptionSelector, RowsOfARoundedLeftSelectorAreRoundOnTheLeft)
{
    TestSelector* selector = Make({"a"});
    selector->m_roundedRight = false;
    const platform::Bitmap picture = Drawn(selector);
    // Row from x 20 to 115.
    EXPECT_EQ(drawtest::Alpha(picture, 21, 23), 0);
    // The mirror image of the default shape: the straight right corner is filled and the rounded
    // left one is empty.
    EXPECT_EQ(drawtest::Alpha(picture, 114, 23), 255);
    EXPECT_TRUE(drawtest::Near(picture.GetPixel(60, 30), Setting(kStyleSelectorStateNormal, 0)));
    // The text is aligned right.
    EXPECT_TRUE(AnyPixel(picture, 95, 22, 113, 38, Setting(kStyleSelectorStateNormal, 2), 60));
    // The left part of the row holds no text colour, which rules out text that is still aligned
    // left.
    EXPECT_FALSE(AnyPixel(picture, 22, 22, 60, 38, Setting(kStyleSelectorStateNormal, 2), 60));
}

TEST_F(OptionSelector, NoOptionsShowTheEmptyTextCentred)
{
    TestSelector* selector = Make({});
    const platform::Bitmap picture = Drawn(selector);
    const uint32_t text = GetSchematicSetting(kStyleOptionSelectorGroup + 9)->colour;
    EXPECT_TRUE(AnyPixel(picture, 30, 23, 80, 39, text, 60));
    // Centred: the text leaves both ends of its 100-pixel box free.
    EXPECT_FALSE(AnyPixel(picture, 0, 0, 12, 120, text));
    EXPECT_FALSE(AnyPixel(picture, 100, 0, 140, 120, text));
    EXPECT_FALSE(AnyPixel(picture, 0, 40, 140, 120, text));
}

// A row measures a long text about as far as it shows it: a text four times as long costs
// no more.
TEST_F(OptionSelector, FittingALongTextCostsWhatTheRowShows)
{
    platform::Bitmap picture = drawtest::Picture(10, 10);
    platform::Graphics graphics(&picture);
    std::unique_ptr<platform::Font> font = CreateUiFont(19, 11);
    const auto fit = [&](size_t length, float width)
    {
        // The text is built when fit is called and shared by the returned callable, so running
        // that callable does no work to create the string.
        auto text = std::make_shared<std::string>(length, 'a');
        return [&graphics, &font, text, width]
        { return FitOptionText(graphics, *text, font.get(), width, kZoom); };
    };
    EXPECT_LT(WorkGrowth([&](size_t n) { return fit(n, 92); }, 2048, 3, 2.0), 2.0);
    // Both texts are too long for the row, so they must be cut to the same result, whatever their
    // full length.
    EXPECT_EQ(fit(8192, 92)(), fit(64, 92)());
}

TEST_F(OptionSelector, LongTextsEndInDots)
{
    platform::Bitmap picture = drawtest::Picture(10, 10);
    platform::Graphics graphics(&picture);
    std::unique_ptr<platform::Font> font = CreateUiFont(19, 11);
    const float width = 92;
    EXPECT_EQ(FitOptionText(graphics, "Short", font.get(), width, kZoom), "Short");
    const std::string long_ = "A very long option text that never fits";
    const std::string fitted = FitOptionText(graphics, long_, font.get(), width, kZoom);
    ASSERT_GT(fitted.size(), 3u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    // All but the last three characters must be the unchanged start of the option text, so the
    // dots replace the tail and nothing is dropped before them.
    EXPECT_EQ(long_.compare(0, fitted.size() - 3, fitted, 0, fitted.size() - 3), 0);
    EXPECT_LT(MeasureTextRect(graphics, fitted, font.get(), width).Width, width - 2.5f);
    // One character more reaches the limit or a second line.
    const std::string longer = long_.substr(0, fitted.size() - 2) + "...";
    platform::RectF bounds;
    int lines = 0;
    // The box is 1000 high so that text too wide for one line can wrap and be counted as a second
    // line instead of being clipped.
    graphics.MeasureString(longer, font.get(), platform::RectF{0, 0, width, 1000}, nullptr, &bounds,
                           nullptr, &lines);
    EXPECT_TRUE(bounds.Width >= width - 2.5f || lines > 1) << bounds.Width << " " << lines;
    // A word longer than the row is cut on its first line.
    const std::string word(200, 'w');
    const std::string cut = FitOptionText(graphics, word, font.get(), width, kZoom);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    // A text without spaces offers no place to wrap, so it has to be cut inside the word; far
    // fewer than its 200 characters may remain.
    EXPECT_LT(cut.size(), 40u);

    TestSelector* selector = Make({long_});
    const platform::Bitmap drawn = Drawn(selector);
    // The fitted text stays left of the rounded end.
    EXPECT_FALSE(AnyPixel(drawn, 96, 22, 110, 38, Setting(kStyleSelectorStateNormal, 2), 8));
}

} // namespace
