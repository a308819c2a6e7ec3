// The drop list: the menu it builds from its item text (indices, separators, submenus, column
// breaks, the check mark), the scripted choice through the view window that hosts it, a
// dismissed menu, and the saved selection after a load.

#include "ViewWindowBench.h"

#include "platform/ui/OffscreenResponder.h"
#include "platform/ui/PopupMenu.h"
#include "primitives/gui/InstGuiDropList.h"
#include "support/SmallStack.h"

#include <thread>

namespace drop_list_test
{

using platform::PopupMenu;

// The command ids of a menu's items, in order, depth first; 0 for separators and popups.
void Commands(const PopupMenu& menu, std::vector<uint32_t>& commands)
{
    for (const PopupMenu::Item& item : menu.GetItems())
    {
        commands.push_back(item.subMenu ? 0 : item.commandId);
        if (item.subMenu)
            Commands(*item.subMenu, commands);
    }
}

// A command id is 63000 plus the entry's index. The separator uses up index 2 although it cannot
// be chosen, so "Three" gets 63003.
TEST(DropListMenu, SeparatorsCountAsIndices)
{
    const PopupMenu menu = CInstGuiDropList::BuildMenu(CDropListItems("One, Two, -----, Three"), 0);
    ASSERT_EQ(menu.GetItemCount(), 4u);
    EXPECT_TRUE(menu.GetItems()[2].IsSeparator());
    EXPECT_EQ(menu.GetItems()[3].commandId, 63003u);
    EXPECT_EQ(menu.GetItems()[3].text, "Three");
}

TEST(DropListMenu, SubmenuEntriesTakeTheIndicesInOrder)
{
    // The entry before "<<" becomes the submenu's header and takes no index. B, C and D are
    // therefore 0, 1 and 2, numbered straight through the nesting.
    const PopupMenu menu = CInstGuiDropList::BuildMenu(CDropListItems("A, <<, B, C, >>, D"), 0);
    ASSERT_EQ(menu.GetItemCount(), 2u);
    const PopupMenu::Item& popup = menu.GetItems()[0];
    ASSERT_TRUE(popup.subMenu);
    EXPECT_EQ(popup.text, "A");
    std::vector<uint32_t> commands;
    Commands(menu, commands);
    EXPECT_EQ(commands, (std::vector<uint32_t>{0, 63000, 63001, 63002}));
    EXPECT_EQ(menu.GetItems()[1].text, "D");
}

// How many submenus deep the menu nests.
size_t MenuDepth(const PopupMenu& menu)
{
    size_t depth = 0;
    // Walks down in a loop, so the measuring itself needs no deep stack. It follows the last
    // submenu on each level and counts the top menu as 1.
    for (const PopupMenu* level = &menu; level != nullptr;)
    {
        const PopupMenu* next = nullptr;
        for (const PopupMenu::Item& item : level->GetItems())
            if (item.subMenu)
                next = item.subMenu.get();
        level = next;
        ++depth;
    }
    return depth;
}

TEST(DropListMenu, ADeeplyNestedItemTextBuildsAMenuOfBoundedDepth)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "A,<<,";
    text += "Inner";
    const CDropListItems items(text);
    // Built, searched and torn down on a host thread's small stack.
    ASSERT_TRUE(FinishesOnSmallStack(
        [&]
        {
            PopupMenu menu = CInstGuiDropList::BuildMenu(items, 0);
            menu.FindCommand(0);
        }));
    const PopupMenu menu = CInstGuiDropList::BuildMenu(items, 0);
    EXPECT_EQ(MenuDepth(menu), static_cast<size_t>(kMaxDropListLevel + 1));
    // Headers that open a submenu take no index, and only kMaxDropListLevel of the 100000 do. The
    // other "A" entries become ordinary ones and take the indices before "Inner", whose index is
    // thus 100000 - kMaxDropListLevel.
    EXPECT_NE(menu.FindCommand(63000 + 100000 - kMaxDropListLevel), nullptr);
}

TEST(DropListMenu, ColumnsBreakEveryRowsPerColumnEntries)
{
    std::string text;
    for (int i = 0; i < 25; ++i)
        text += (i > 0 ? "," : "") + std::to_string(i);
    const PopupMenu menu = CInstGuiDropList::BuildMenu(CDropListItems(text), 10);
    std::vector<size_t> breaks;
    for (size_t i = 0; i < menu.GetItemCount(); ++i)
        if (menu.GetItems()[i].BreaksColumn())
            breaks.push_back(i);
    // A break belongs to the entry that starts a new column, so 25 entries in rows of 10 break at
    // 10 and 20 and not at 0.
    EXPECT_EQ(breaks, (std::vector<size_t>{10, 20}));
}

struct RowsCase
{
    const char* style;
    size_t items;
    int32_t rows;
};

TEST(DropListMenu, RowsPerColumnFollowTheStyleAndTheScreen)
{
    // Items of 20 pixels on a screen of 1080: 53 rows per column when the list is too long.
    const RowsCase cases[] = {
        {"", 10, 0},        {"", 53, 0},    {"", 54, 53},       {"AutoCol", 500, 53},
        {"Scroll", 500, 0}, {"10", 25, 10}, {"10 rows", 5, 10}, {"0", 500, 53},
        {"abc", 500, 53},   {"-3", 5, 0},
    };
    for (const RowsCase& c : cases)
        EXPECT_EQ(CInstGuiDropList::RowsPerColumn(c.style, c.items, 20, 1080), c.rows)
            << c.style << " " << c.items;
}

class DropList : public ViewWindowBench
{
protected:
    DropList()
    {
        // Linked as the editor links, on the GUI thread: what the links trigger runs at once.
        std::unique_lock gui(platform::GuiThread::Get().GetGuiMutex());
        list = static_cast<CInstGuiDropList*>(Make(CInstGuiDropList::kTypeId));
        // Input 0 ties the list to the view window that hosts its menu. Inputs 1 and 2 are the
        // point where it opens, 3 the item text and 4 the trigger that opens it.
        schematic.Link(window, 0, list, 0);
        Feed(list, 1, F(2));
        Feed(list, 2, F(3));
        items = Feed(list, 3, S("One, Two, -----, Three"));
        open = Feed(list, 4, Value{});
        gui.unlock();
        // Attached after the links are made, so the triggers they cause are not recorded.
        listWatcher = Watch(list);
        Update();
        platform::OffscreenResponder::Get().Reset();
    }
    ~DropList() override { platform::OffscreenResponder::Get().Reset(); }

    void Choose(uint32_t command)
    {
        // Queued first, because the menu takes its answer while it is opening. The command 0
        // stands for a menu closed without a choice.
        platform::OffscreenResponder::Get().QueueMenuChoice(command);
        // The menu is the GUI thread's: opened as the GUI thread opens it.
        TriggerAsGuiThread(list, 4);
    }

    CInstGuiDropList* list;
    ValueSource* items;
    ValueSource* open;
    RecordingInst* listWatcher;
};

TEST_F(DropList, AScriptedChoiceSelectsTheEntryAndFiresTextThenIndex)
{
    Choose(63003);
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    EXPECT_EQ(list->R2L_GetString(0, 0), "Three");
    EXPECT_EQ(list->R2L_GetInt(0, 1), 3);
    EXPECT_EQ(list->R2L_GetInt(0, 2), 4);
    EXPECT_EQ(TriggeredInputs(listWatcher), (std::vector<int>{0, 1}));
    // Text and index fire in separate passes, so a component linked to both is not held back by
    // the pass id of the first.
    EXPECT_NE(listWatcher->triggers[0].passId, listWatcher->triggers[1].passId);

    // The menu opened at the point's pixels in the view window: (2, 3) at zoom 8.
    const auto shown = platform::OffscreenResponder::Get().TakeShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].point, window->GetWindow()->ClientToScreen({16, 24}));
    EXPECT_EQ(shown[0].owner, window->GetWindow()->GetHandle());
}

TEST_F(DropList, EscapeFiresOnlyTheCancelOutputAndKeepsTheSelection)
{
    Choose(63001);
    // Drops the triggers of the first choice, leaving only what the dismissed menu fires.
    listWatcher->triggers.clear();
    Choose(0);
    EXPECT_EQ(TriggeredInputs(listWatcher), std::vector<int>{3});
    EXPECT_EQ(list->GetSelectedIndex(), 1);
}

TEST_F(DropList, TheLinkedIndexSelectsAndChecksButNeverASeparator)
{
    ValueSource* index = Feed(list, 5, I(1));
    list->L2R_TriggerId(list->NewPassId(), 3);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    // The menu is dismissed at once; it is opened only so that its check marks are recorded.
    Choose(0);
    const auto shown = platform::OffscreenResponder::Get().TakeShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].menu.FindCommand(63001)->IsChecked());
    EXPECT_FALSE(shown[0].menu.FindCommand(63000)->IsChecked());
    listWatcher->triggers.clear();

    // Index 2 is the separator. It is refused and the earlier selection stays, while index 3
    // behind it is taken.
    index->value.i = 2;
    list->L2R_TriggerId(list->NewPassId(), 5);
    EXPECT_EQ(list->GetSelectedIndex(), 1) << "a separator is not selected";
    index->value.i = 3;
    list->L2R_TriggerId(list->NewPassId(), 5);
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    EXPECT_TRUE(listWatcher->triggers.empty()) << "the index input triggers nothing";
}

TEST_F(DropList, ItemsParsedOnOneThreadWhileAnotherSelectsByIndex)
{
    // Host automation reparses the items while a GUI-thread trigger selects by index.
    Feed(list, 5, I(1));
    constexpr int kRounds = 20000;
    std::thread parser(
        [&]
        {
            for (int round = 0; round < kRounds; ++round)
                list->L2R_TriggerId(1000 + 2 * round, 3);
        });
    for (int round = 0; round < kRounds; ++round)
    {
        list->L2R_TriggerId(1001 + 2 * round, 5);
        // The item text never changes, so index 1 must read "Two" in every round. A half-parsed
        // list would show here as another text.
        EXPECT_EQ(list->R2L_GetString(0, 0), "Two");
    }
    parser.join();
    EXPECT_EQ(list->GetSelectedIndex(), 1);
}

TEST_F(DropList, ASubmenuHeaderIsNeverChosenByIndex)
{
    items->value.s = "A, <<, B, C, >>, D";
    // With -1 nothing is selected by the input, and the selection stays at 0. That is "B", because
    // the header "A" has no index; a later -1 likewise keeps index 1, "C".
    ValueSource* index = Feed(list, 5, I(-1));
    list->L2R_TriggerId(list->NewPassId(), 3);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_EQ(list->R2L_GetString(0, 0), "B");
    index->value.i = 1;
    list->L2R_TriggerId(list->NewPassId(), 5);
    index->value.i = -1;
    list->L2R_TriggerId(list->NewPassId(), 5);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_EQ(list->R2L_GetString(0, 0), "C");
}

TEST_F(DropList, WithoutAViewNothingOpens)
{
    auto* alone = static_cast<CInstGuiDropList*>(Make(CInstGuiDropList::kTypeId));
    Feed(alone, 3, S("a,b"));
    // A choice is waiting, so an opened menu would change the selection. Without a source at input
    // 0 no menu appears and the selection stays at 0.
    platform::OffscreenResponder::Get().QueueMenuChoice(63001);
    TriggerAsGuiThread(alone, 4);
    EXPECT_TRUE(platform::OffscreenResponder::Get().TakeShownMenus().empty());
    EXPECT_EQ(alone->GetSelectedIndex(), 0);
}

TEST_F(DropList, TheSavedSelectionShowsAfterALoad)
{
    Choose(63003);
    const std::vector<uint8_t> bytes = SaveData(list);
    // The selection is saved as four bytes, lowest first, so index 3 gives 3, 0, 0, 0.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 0, 0, 0}));

    auto* loaded = static_cast<CInstGuiDropList*>(Make(CInstGuiDropList::kTypeId));
    Feed(loaded, 3, S("One, Two, -----, Three"));
    LoadData(loaded, bytes, 0);
    // The text is read from the items and the loaded index without any menu being opened. With no
    // source at the index input, nothing overrides the saved value.
    loaded->UpdateOutputs();
    EXPECT_EQ(loaded->R2L_GetString(0, 0), "Three") << "the index input is not linked";
}

} // namespace drop_list_test
