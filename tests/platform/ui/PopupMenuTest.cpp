/*
 * Tests popup menus without a screen: OffscreenResponder stands in for the user and supplies the
 * command to choose. TrackPopupMenu checks that choice against the menu, then either sends it to
 * the owner window as kWmCommand or returns it, depending on the flags. The responder also records
 * every menu shown, which lets a test inspect the items and marks. Its state is shared, so the
 * fixture resets it before and after each test.
 */
#include "platform/ui/PopupMenu.h"
#include "WindowTestSupport.h"
#include "platform/ui/OffscreenResponder.h"

#include <optional>

using namespace platform;
using testsupport::RecordingWindow;
using testsupport::WindowLayerTest;

namespace
{

class PopupMenuTest : public WindowLayerTest
{
protected:
    PopupMenuTest() { OffscreenResponder::Get().Reset(); }
    ~PopupMenuTest() override { OffscreenResponder::Get().Reset(); }

    // One, a separator, a submenu Sub holding Two (checked) and Three (grey), then Four in a
    // new column.
    static PopupMenu MakeMenu()
    {
        // Every call builds a new submenu, so marks set in one test do not show up in another.
        PopupMenu menu;
        menu.AppendItem(kMfString, 101, "One");
        menu.AppendSeparator();
        auto sub = std::make_shared<PopupMenu>();
        sub->AppendItem(kMfChecked, 102, "Two");
        sub->AppendItem(kMfGrayed, 103, "Three");
        menu.AppendSubMenu(kMfString, sub, "Sub");
        menu.AppendItem(kMfMenuBarBreak, 104, "Four");
        return menu;
    }
};

TEST_F(PopupMenuTest, ResponderChoiceReachesTheOwnerAsItsCommand)
{
    RecordingWindow owner;
    ASSERT_TRUE(owner.Create("owner", kWsVisible, {0, 0, 100, 100}, 0));
    OffscreenResponder::Get().QueueMenuChoice(102);
    // Without kTpmReturnCmd the result is 1 for success, not the command; the owner gets the id,
    // here one from inside the submenu.
    EXPECT_EQ(TrackPopupMenu(MakeMenu(), kTpmLeftAlign, {30, 40}, owner.GetHandle()), 1u);
    std::vector<testsupport::RecordedMessage> commands = owner.Of(kWmCommand);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].value, 102u);
}

TEST_F(PopupMenuTest, ReturnCommandGivesTheChoiceAndSendsNothing)
{
    RecordingWindow owner;
    ASSERT_TRUE(owner.Create("owner", kWsVisible, {0, 0, 100, 100}, 0));
    OffscreenResponder::Get().QueueMenuChoice(104);
    // The flag turns this round: the id is the result and the owner hears nothing.
    EXPECT_EQ(TrackPopupMenu(MakeMenu(), kTpmReturnCmd, {0, 0}, owner.GetHandle()), 104u);
    EXPECT_TRUE(owner.Of(kWmCommand).empty());
}

TEST_F(PopupMenuTest, CancelAndUnchoosableItemsGiveZero)
{
    struct Case
    {
        const char* what;
        std::optional<uint32_t> choice;
    };
    // A queued 0 means the user dismissed the menu, while nullopt queues nothing. A grey item and
    // an unknown id are refused, so a caller sees 0 in all four cases.
    const Case cases[] = {
        {"dismissed", 0u},
        {"no answer queued", std::nullopt},
        {"grey item", 103u},
        {"unknown command", 999u},
    };
    for (const Case& c : cases)
    {
        if (c.choice)
            OffscreenResponder::Get().QueueMenuChoice(*c.choice);
        EXPECT_EQ(TrackPopupMenu(MakeMenu(), kTpmReturnCmd, {0, 0}, 0), 0u) << c.what;
    }
}

TEST_F(PopupMenuTest, ShownMenuIsRecordedWithItsMarksAndPoint)
{
    OffscreenResponder::Get().QueueMenuChoice(101);
    PopupMenu menu = MakeMenu();
    // Marks changed after building must appear in the record: 101 gains a check and 104 turns grey
    // while keeping its column break.
    ASSERT_TRUE(menu.CheckItem(101, true));
    ASSERT_TRUE(menu.EnableItem(104, false));
    TrackPopupMenu(menu, kTpmReturnCmd, {12, 34}, 0);
    std::vector<OffscreenResponder::ShownMenu> shown = OffscreenResponder::Get().TakeShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].point, (WindowPoint{12, 34}));
    EXPECT_EQ(shown[0].answer, 101u);
    const PopupMenu& recorded = shown[0].menu;
    // Only the top level is counted: One, the separator, Sub and Four. FindCommand also looks into
    // the submenu for 102 and 103.
    ASSERT_EQ(recorded.GetItemCount(), 4u);
    EXPECT_TRUE(recorded.GetItems()[0].IsChecked());
    EXPECT_TRUE(recorded.GetItems()[1].IsSeparator());
    ASSERT_TRUE(recorded.GetItems()[2].subMenu);
    EXPECT_EQ(recorded.GetItems()[2].text, "Sub");
    EXPECT_TRUE(recorded.FindCommand(102)->IsChecked());
    EXPECT_TRUE(recorded.FindCommand(103)->IsGrayed());
    EXPECT_TRUE(recorded.FindCommand(104)->IsGrayed());
    EXPECT_TRUE(recorded.FindCommand(104)->BreaksColumn());
}

TEST_F(PopupMenuTest, MarksAreFoundThroughSubmenus)
{
    PopupMenu menu = MakeMenu();
    // A grey item can still be checked. The result says whether the id was found, so 555 gives
    // false.
    EXPECT_TRUE(menu.CheckItem(103, true));
    EXPECT_TRUE(menu.FindCommand(103)->IsChecked());
    EXPECT_TRUE(menu.CheckItem(102, false));
    EXPECT_FALSE(menu.FindCommand(102)->IsChecked());
    EXPECT_FALSE(menu.CheckItem(555, true));
    // A separator has no command, even one of id 0.
    EXPECT_EQ(menu.FindCommand(0), nullptr);
}

} // namespace
