// The popup list: it reads its items, opens its own list window over the box in the view window
// that hosts it with the selected entry on the box, follows injected moves, scrolls on the
// manual clock while the pointer is held above or below, chooses on release, and paints its
// rows, highlight, marks and frame.

#include "ViewWindowBench.h"

#include "graph/ModuleContent.h"
#include "platform/draw/Bitmap.h"
#include "primitives/gui/InstGuiPopupList.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace popup_list_test
{

// Builds one popup list linked to the view window, with the sources a test changes and a watcher
// on its outputs. A test sets a source's value, triggers the input that reads it, opens the list
// with a press, injects pointer events in screen coordinates and pumps the GUI thread before
// checking the result. Inputs 1, 5, 6 and 7 take the area, items, row count and selected index;
// outputs 1 and 2 give the selected text and its index.
class PopupList : public ViewWindowBench
{
protected:
    PopupList()
    {
        popup = static_cast<CInstGuiPopupList*>(Make(CInstGuiPopupList::kTypeId));
        schematic.Link(window, 0, popup, 0);
        // Areas are in grid units of 8 pixels, so this box covers (8, 8, 80, 16) in the window.
        area = Feed(popup, 1, A(1, 1, 10, 2));
        items = Feed(popup, 5, S("a,b,c"));
        popupWatcher = Watch(popup);
        Update();
        ReadItems();
    }

    // Tests change items->value.s first and then call this, because the trigger on input 5 is what
    // makes the popup read the text.
    void ReadItems() { popup->L2R_TriggerId(popup->NewPassId(), 5); }
    void Select(int32_t index)
    {
        // The source is linked on the first call, so input 7 stays unconnected in tests that never
        // select. Later calls only change its value.
        if (selectSource == nullptr)
            selectSource = Feed(popup, 7, I(index));
        selectSource->value.i = index;
        popup->L2R_TriggerId(popup->NewPassId(), 7);
    }
    void Open()
    {
        CMouseEventInfo press = Event(kMouseLeftDown, 2, 2);
        popup->L2R_Mouse(popup->NewPassId(), press, 0);
        // A failed ASSERT returns from this helper only, so the calling test carries on after it.
        ASSERT_TRUE(press.m_claimed);
    }
    CQMGuiPopupList& List() { return popup->GetList(); }
    void Tick(int times)
    {
        // Time advances one scroll period per pump, so each step's scrolling is done before the
        // next period begins.
        for (int i = 0; i < times; ++i)
        {
            clock.Advance(CQMGuiPopupList::kScrollPeriod);
            Pump();
        }
    }
    // Numbered(3) gives "item0,item1,item2", with no comma at either end.
    static std::string Numbered(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i > 0 ? "," : "") + std::string("item") + std::to_string(i);
        return text;
    }

    CInstGuiPopupList* popup;
    ValueSource* area;
    ValueSource* items;
    ValueSource* selectSource = nullptr;
    RecordingInst* popupWatcher;
};

TEST_F(PopupList, ItemsAreReadAndTheFirstIsSelected)
{
    EXPECT_EQ(popup->GetItems(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(popup->R2L_GetString(0, 1), "a");
    Select(2);
    EXPECT_EQ(popup->R2L_GetString(0, 1), "c");
    EXPECT_EQ(popup->R2L_GetInt(0, 2), 2);
    Select(7);
    EXPECT_EQ(popup->R2L_GetString(0, 1), "c") << "an index past the list is ignored";

    // Blanks around an entry are dropped and a line break separates like a comma. A comma directly
    // followed by a line break counts once, so "z ,\r\nw" gives "z" and "w", while ",," keeps an
    // empty entry.
    items->value.s = "x,, y\r\nz ,\r\nw";
    ReadItems();
    EXPECT_EQ(popup->GetItems(), (std::vector<std::string>{"x", "", "y", "z", "w"}));
    // "c" is not among the new items, so the selection falls back to the first one.
    EXPECT_EQ(popup->R2L_GetString(0, 1), "x") << "the selection left the list";
    // Neither reading items nor selecting through input 7 fires the outputs; only a choice made in
    // the open list does.
    EXPECT_TRUE(popupWatcher->triggers.empty());
}

TEST_F(PopupList, ItemsOnLinesOfAFewMegabytesAreReadInLinearTime)
{
    // Items on their own lines, each line break taken for a comma.
    constexpr int kItems = 400000;
    // 400000 entries of five characters make two million characters.
    std::string text;
    for (int i = 0; i < kItems; ++i)
        text += "item\n";
    items->value.s = text;
    const auto start = std::chrono::steady_clock::now();
    ReadItems();
    // Under a second in the instrumented tree; minutes before.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // The line break after the last item adds no empty entry, so the count is exact.
    ASSERT_EQ(popup->GetItems().size(), size_t(kItems));
    EXPECT_EQ(popup->GetItems().back(), "item");
}

TEST_F(PopupList, OpensWithTheSelectedEntryOnTheBox)
{
    Select(1);
    Open();
    ASSERT_TRUE(List().Exists());
    EXPECT_TRUE(List().HasCapture());
    EXPECT_EQ(List().GetCurrent(), 1);
    const int32_t rowHeight = List().GetRowHeight();
    ASSERT_GT(rowHeight, 0);
    // The box: (8, 8, 80, 16) pixels of the view window, its top at 9.
    const platform::WindowRect rect = List().GetScreenRect();
    const platform::WindowPoint box = Screen(8, 9);
    EXPECT_EQ(rect.left, box.x);
    // With entry 1 current and entry 0 at the top, the list has to start one row above the box.
    EXPECT_EQ(rect.top, box.y - rowHeight) << "b's row lies on the box";
    // Three rows, plus one pixel of frame above and one below.
    EXPECT_EQ(rect.Height(), 3 * rowHeight + 2);
    EXPECT_EQ(rect.Width(), 81);
}

TEST_F(PopupList, TheEntryNearTheEndSitsOnItsOwnRow)
{
    items->value.s = Numbered(10);
    ReadItems();
    Select(8);
    Open();
    // Eight rows show by default and the current entry is aimed at row 4. Entry 8 would put 4 at
    // the top, but with ten items the last possible top is 10 - 8 = 2, so entry 8 lands on row 6.
    EXPECT_EQ(List().GetFirstVisible(), 2);
    EXPECT_EQ(List().GetScreenRect().top, Screen(8, 9).y - 6 * List().GetRowHeight());
}

TEST_F(PopupList, AReleaseWithoutMovingChoosesTheCurrentEntry)
{
    Select(1);
    Open();
    // Released where it was pressed: (2, 2) grid units, on the box.
    System().InjectMouseButton(platform::MouseButton::Left, false, Screen(16, 16));
    Pump();
    EXPECT_FALSE(List().Exists());
    EXPECT_EQ(popup->R2L_GetString(0, 1), "b");
    // Choosing the entry that was already selected still fires both outputs, the text before the
    // index.
    EXPECT_EQ(TriggeredInputs(popupWatcher), (std::vector<int>{1, 2}));
}

TEST_F(PopupList, MovesHighlightTheEntryUnderThePointerAndTheReleaseChoosesIt)
{
    Open();
    const platform::WindowRect rect = List().GetScreenRect();
    const int32_t rowHeight = List().GetRowHeight();
    // Two whole rows and the frame's pixel below the top edge, which is where the third row
    // begins.
    System().InjectMouseMove({rect.left + 3, rect.top + 2 * rowHeight + 1});
    EXPECT_EQ(List().GetCurrent(), 2);
    System().InjectMouseButton(platform::MouseButton::Left, false,
                               {rect.left + 3, rect.top + 2 * rowHeight + 1});
    Pump();
    EXPECT_EQ(popup->R2L_GetString(0, 1), "c");
    EXPECT_EQ(popup->R2L_GetInt(0, 2), 2);
}

TEST_F(PopupList, TheFrameBelowTheLastRowHoversTheLastRow)
{
    Open();
    const platform::WindowRect rect = List().GetScreenRect();
    // The last pixel line lies 3 * rowHeight + 1 below the top. Dividing that by the row height
    // gives row 3, past the end, so it has to be held to row 2.
    System().InjectMouseMove({rect.left + 3, rect.bottom - 1});
    EXPECT_EQ(List().GetCurrent(), 2);
    System().InjectMouseButton(platform::MouseButton::Left, false,
                               {rect.left + 3, rect.bottom - 1});
    Pump();
    EXPECT_EQ(popup->R2L_GetString(0, 1), "c");
}

TEST_F(PopupList, AReleaseOutsideChoosesNothing)
{
    Open();
    const platform::WindowRect rect = List().GetScreenRect();
    System().InjectMouseMove({rect.right + 20, rect.top});
    // Beside the list no entry is current, and a release in that state closes the list with the
    // selection unchanged.
    EXPECT_EQ(List().GetCurrent(), -1);
    System().InjectMouseButton(platform::MouseButton::Left, false, {rect.right + 20, rect.top});
    Pump();
    EXPECT_FALSE(List().Exists());
    EXPECT_EQ(popup->R2L_GetString(0, 1), "a");
    EXPECT_TRUE(popupWatcher->triggers.empty());
}

TEST_F(PopupList, HeldAboveItScrollsTwoRowsPerTickUntilThePointerComesBack)
{
    items->value.s = Numbered(20);
    ReadItems();
    Select(15);
    Open();
    // Entry 15 sits on row 4, so the top is 15 - 4 = 11.
    EXPECT_EQ(List().GetFirstVisible(), 11);
    const platform::WindowRect rect = List().GetScreenRect();
    System().InjectMouseMove({rect.left + 3, rect.top + 3});
    System().InjectMouseMove({rect.left + 3, rect.top - 120});
    // Negative steps scroll towards the start: the top goes from 11 to 9 to 7 in two ticks.
    EXPECT_EQ(List().GetScrollStep(), -2);
    Tick(1);
    EXPECT_EQ(List().GetFirstVisible(), 9);
    Tick(1);
    EXPECT_EQ(List().GetFirstVisible(), 7);
    // Back over the first row the scrolling stops, and the current entry becomes the one now shown
    // there, 7.
    System().InjectMouseMove({rect.left + 3, rect.top + 3});
    Tick(3);
    EXPECT_EQ(List().GetFirstVisible(), 7);
    EXPECT_EQ(List().GetCurrent(), 7);
}

TEST_F(PopupList, HeldBelowItScrollsDownAndStopsAtTheEnd)
{
    items->value.s = Numbered(20);
    ReadItems();
    Open();
    EXPECT_EQ(List().GetFirstVisible(), 0);
    const platform::WindowRect rect = List().GetScreenRect();
    // Below the list the rows per tick count from its top edge as well.
    const int32_t below = rect.bottom + 10;
    System().InjectMouseMove({rect.left + 3, below});
    const int32_t step = (below - rect.top) / CQMGuiPopupList::kScrollDistance;
    // A step of at least two makes sure the distance is taken from the top edge; the ten pixels
    // below the bottom edge alone would give a smaller one.
    ASSERT_GE(step, 2);
    EXPECT_EQ(List().GetScrollStep(), step);
    Tick(2);
    EXPECT_EQ(List().GetFirstVisible(), 2 * step);
    Tick(20);
    // Twenty ticks of two or more rows would run past the end, so the top stops at 20 items - 8
    // rows = 12.
    EXPECT_EQ(List().GetFirstVisible(), 12);
}

TEST_F(PopupList, RowsInputBelowOneOpensOneRow)
{
    // A row count of -3 is raised to one, so the list still shows an entry.
    Feed(popup, 6, I(-3));
    Open();
    EXPECT_EQ(List().GetVisibleRows(), 1);
    EXPECT_EQ(List().GetScreenRect().Height(), List().GetRowHeight() + 2);
}

TEST_F(PopupList, AsManyItemsAsRowsHaveNoMarksAndFourPixelsMoreThanTheText)
{
    // A box only 16 pixels wide is narrower than the text, so the text decides the list's width.
    area->value.a = {1, 1, 2, 2};
    items->value.s = "abcdefgh,ab";
    ReadItems();
    Open();
    // The bitmap is never drawn on; it only provides a Graphics to measure with. The font must
    // match the list's own for the widths to agree.
    platform::Bitmap scratch(1, 1);
    platform::Graphics graphics(&scratch);
    const platform::Font font("Arial", 14, platform::FontStyleRegular, platform::Unit::Pixel);
    platform::RectF extent;
    graphics.MeasureString("abcdefgh", &font, platform::PointF{0, 0}, nullptr, &extent);
    EXPECT_EQ(List().GetScreenRect().Width(), int32_t(std::ceil(extent.Width)) + 4);
}

// A pixel within the tolerance of the expected colour, channel by channel.
bool Near(uint32_t pixel, uint32_t expected, int tolerance = 8)
{
    // Alpha is compared too. The channels become int before subtracting, since an unsigned
    // difference would wrap below zero.
    for (int shift : {0, 8, 16, 24})
        if (std::abs(int((pixel >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST_F(PopupList, PaintsRowsHighlightFrameAndScrollMarks)
{
    items->value.s = Numbered(12);
    Feed(popup, 6, I(4));
    ReadItems();
    // With four rows the current entry is aimed at row 2, so entry 6 puts 4 at the top and leaves
    // entries 0 to 3 above and 8 to 11 below, which calls for both marks.
    Select(6);
    Open();
    Pump();
    const platform::Bitmap& picture = List().GetSurface();
    const int32_t width = int32_t(picture.GetWidth());
    const int32_t height = int32_t(picture.GetHeight());
    const int32_t rowHeight = List().GetRowHeight();
    const int32_t currentRow = List().GetCurrent() - List().GetFirstVisible();
    ASSERT_EQ(currentRow, 2);
    // The frame, a plain row and the highlighted row (probed right of the text).
    EXPECT_TRUE(Near(picture.GetPixel(0, 0), 0xFF696969));
    EXPECT_TRUE(Near(picture.GetPixel(uint32_t(width - 1), uint32_t(height - 1)), 0xFF696969));
    EXPECT_TRUE(Near(picture.GetPixel(uint32_t(width - 12), uint32_t(rowHeight / 2)), 0xFFFFFFFF));
    EXPECT_TRUE(
        Near(picture.GetPixel(uint32_t(width - 12), uint32_t(2 * rowHeight + rowHeight / 2)),
             0xFF3269C3));
    // Text in the first row: some dark pixels left of the marks.
    int dark = 0;
    // The wide tolerance counts the grey edges of smoothed letters, yet leaves out the frame,
    // whose channels of 0x69 = 105 exceed 80.
    for (int32_t y = 0; y < rowHeight; ++y)
        for (int32_t x = 2; x < width - 12; ++x)
            if (Near(picture.GetPixel(uint32_t(x), uint32_t(y)), 0xFF000000, 80))
                ++dark;
    EXPECT_GT(dark, 10);
    // Both marks: entries lie above and below the visible rows.
    EXPECT_TRUE(Near(picture.GetPixel(uint32_t(width - 5), 4), 0xFF000000, 40));
    EXPECT_TRUE(Near(picture.GetPixel(uint32_t(width - 5), uint32_t(height - 5)), 0xFF000000, 40));
}

TEST_F(PopupList, APressWhileAnotherComponentHoldsTheCaptureOpensNothing)
{
    schematic.synth.m_mouseCaptures.push_back(first);
    // The press is sent by hand because Open() requires it to be claimed.
    CMouseEventInfo press = Event(kMouseLeftDown, 2, 2);
    popup->L2R_Mouse(popup->NewPassId(), press, 0);
    schematic.synth.m_mouseCaptures.clear();
    EXPECT_FALSE(press.m_claimed);
    EXPECT_FALSE(List().Exists());
}

TEST_F(PopupList, TheSelectedTextIsSavedAndShownAfterALoad)
{
    Select(2);
    const std::vector<uint8_t> bytes = SaveData(popup);
    // One length byte and the text are saved, not the index. After loading, index 2 comes from
    // finding "c" among the items.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 'c'}));
    auto* loaded = static_cast<CInstGuiPopupList*>(Make(CInstGuiPopupList::kTypeId));
    Feed(loaded, 5, S("a,b,c"));
    LoadData(loaded, bytes, 0);
    loaded->UpdateOutputs();
    EXPECT_EQ(loaded->R2L_GetString(0, 1), "c");
    EXPECT_EQ(loaded->R2L_GetInt(0, 2), 2);
}

// Host automation reads new items on the audio thread while the GUI thread's timer selects by
// index and a readout reads the selection.
TEST_F(PopupList, ItemsReadOnOneThreadWhileAnotherSelectsAndReads)
{
    // Selecting once beforehand links the source, so the loop below only triggers input 7. Both
    // item lists hold "b" at index 1, so the expected answers are the same however the threads
    // interleave.
    Select(1);
    constexpr int kRounds = 5000;
    std::thread reader(
        [&]
        {
            for (int round = 0; round < kRounds; ++round)
            {
                items->value.s = round % 2 == 0 ? "a,b,c,d,e,f,g,h" : "a,b,c";
                // The reader uses even pass ids and the other loop odd ones, so the two threads
                // never share a pass.
                popup->L2R_TriggerId(1000 + 2 * round, 5);
            }
        });
    for (int round = 0; round < kRounds; ++round)
    {
        popup->L2R_TriggerId(1001 + 2 * round, 7);
        // EXPECT rather than ASSERT: returning early would destroy a thread that is still
        // joinable, which terminates the program.
        EXPECT_EQ(popup->R2L_GetString(0, 1), "b");
        EXPECT_EQ(popup->R2L_GetInt(0, 2), 1);
    }
    reader.join();
    EXPECT_EQ(popup->GetSelectedText(), "b");
}

// The open list window belongs to the GUI thread: items read on another thread reach it on the
// GUI thread's next pass, with the selection on its row.
TEST_F(PopupList, ItemsReadOnAnotherThreadReachTheOpenListOnTheGuiThread)
{
    Select(2);
    Open();
    ASSERT_TRUE(List().Exists());
    items->value.s = "c,d";
    std::thread other([&] { ReadItems(); });
    other.join();
    EXPECT_EQ(popup->GetItems(), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(List().GetItems(), (std::vector<std::string>{"a", "b", "c"}))
        << "the list window was changed off the GUI thread";
    Pump();
    EXPECT_EQ(List().GetItems(), (std::vector<std::string>{"c", "d"}));
    // The selection follows the text: "c" was entry 2 and is entry 0 in the new list.
    EXPECT_EQ(List().GetCurrent(), 0);
    System().InjectMouseButton(platform::MouseButton::Left, false, Screen(16, 16));
    Pump();
    EXPECT_FALSE(List().Exists());
}

// A component deleted before the GUI thread's pass leaves the posted update nothing to do.
TEST_F(PopupList, AnUpdatePostedForAComponentDeletedMeanwhileDoesNothing)
{
    auto* other = static_cast<CInstGuiPopupList*>(Make(CInstGuiPopupList::kTypeId));
    Feed(other, 5, S("x,y"));
    // Reading on another thread leaves an update waiting for the GUI thread, even though this
    // popup's list was never opened.
    std::thread reader([&] { other->L2R_TriggerId(other->NewPassId(), 5); });
    reader.join();
    schematic.root->m_content->RemoveComponent(other);
    DeleteComponent(other);
    // The update runs only now, after the component is gone. Getting through this call is the
    // whole check.
    Pump();
    SUCCEED();
}

} // namespace popup_list_test
