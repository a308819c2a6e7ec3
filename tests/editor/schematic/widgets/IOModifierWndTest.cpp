// The connector editor popup over an offscreen schematic window: its layout for the kinds of
// component it serves, the hover texts, and what a click on each button does.

#include "editor/schematic/MainWindowFake.h"
#include "editor/schematic/OffscreenSchematicFixture.h"

#include "editor/schematic/widgets/IOModifierWnd.h"
#include "editor/schematic/widgets/ToolTip.h"
#include "editor/support/graphics/GOIOModifierButtons.h"
#include "platform/ui/WindowMessages.h"
#include "registry/ConnectorTypes.h"

#include <gtest/gtest.h>

namespace
{

// A box whose input 0 takes the given types; its connectors are editable on request.
class TypedBox : public BoxInst
{
public:
    TypedBox(CInstCustom* parent, std::vector<int> types) : BoxInst(parent, 2, 1), types(types) {}
    bool CanChangeInputType(int) override { return true; }
    void GetInputTypes(std::vector<int>& out, int) override { out = types; }
    // With fixedInput at -1 no index matches and editable alone decides. Setting it to 0 locks the
    // clicked connector while GetFirstEditableInput still answers 0, so the component as a whole
    // keeps its commands.
    bool CanEditInput(int index) override { return editable && index != fixedInput; }
    int GetFirstEditableInput() override { return editable ? 0 : -1; }

    std::vector<int> types;
    bool editable = false;
    int fixedInput = -1;
};

// Counts the full repaints.
class CountingWnd : public CSchematicWnd
{
public:
    void RedrawAll(bool itemFlag) override
    {
        ++redraws;
        // Passed on to the base class, so a counted repaint still happens.
        CSchematicWnd::RedrawAll(itemFlag);
    }
    int redraws = 0;
};

// Fixture whose schematic window counts repaints. Popups are opened on input 0 of a box and driven
// with screen coordinates; whether one is still open is asked of the list of open popups, after
// pumping messages.
class IOModifierWndTest : public OffscreenSchematicTest<CountingWnd>
{
protected:
    IOModifierWndTest() : OffscreenSchematicTest(300, 200) {}

    TypedBox* Box(std::vector<int> types)
    {
        auto* box = new TypedBox(s.root, std::move(types));
        s.root->m_content->AddComponent(box);
        return box;
    }
    // The popup for input 0 of the box at screen point (100, 50).
    CIOModifierWnd* Open(TypedBox* box, platform::WindowPoint at = {100, 50})
    {
        CIOModifierWnd* popup = ShowConnectorEditor(&window, at, H(box), 0);
        EXPECT_NE(popup, nullptr);
        return popup;
    }
    static platform::RectF Rect(const CIOModifierWnd& popup, size_t index)
    {
        return popup.GetButtons().at(index)->GetRect();
    }
    // A screen point in the middle of a button.
    static platform::WindowPoint Centre(const CIOModifierWnd& popup, size_t index)
    {
        const platform::RectF r = Rect(popup, index);
        // Button rectangles are in the popup's client coordinates, injected mouse positions in
        // screen coordinates.
        return popup.ClientToScreen({int32_t(r.X + r.Width / 2), int32_t(r.Y + r.Height / 2)});
    }
    static void Press(platform::WindowPoint at, bool down)
    {
        // The move comes first so that the pointer is over the target before the button changes;
        // between a press and a release elsewhere it is also the drag.
        platform::WindowSystem::Get().InjectMouseMove(at);
        platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Left, down, at);
    }
    static void Click(platform::WindowPoint at)
    {
        Press(at, true);
        Press(at, false);
    }
    static bool IsOpen() { return !CIOModifierWnd::GetOpenPopups().empty(); }
};

TEST_F(IOModifierWndTest, AFixedConnectorShowsOnlyTheTypesItMayTake)
{
    struct Case
    {
        std::vector<int> types;
        // Each type button's top-left, in list order.
        std::vector<platform::PointF> at;
        std::vector<float> separators;
    };
    // Buttons are 22 wide, in rows 22 apart, starting at 4. In the second case the first group
    // fills the rows at 4 and 26 and ends at 48; the separator stands at 51 and the next group
    // starts at 55. In the third case each group is one row: 4, then separator 29 and row 33, then
    // separator 58 and row 62.
    const Case cases[] = {
        {{kCtFloat}, {{4, 4}}, {}},
        // Rows of three; a group closed by a separator 7 below its last row.
        {{9, 15, 2, 3, 1, 52, 23},
         {{4, 4}, {26, 4}, {48, 4}, {4, 26}, {26, 26}, {48, 26}, {4, 55}},
         {51}},
        // Groups without a type leave no trace; the order is the grid's, not the component's.
        {{30, 20, 2}, {{4, 4}, {4, 33}, {4, 62}}, {29, 58}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.types.size());
        CIOModifierWnd* popup = Open(Box(c.types));
        EXPECT_FALSE(popup->HasCommandColumn());
        ASSERT_EQ(popup->GetButtons().size(), c.at.size());
        for (size_t i = 0; i < c.at.size(); ++i)
        {
            EXPECT_EQ(popup->GetButtons()[i]->GetKind(), CGOIOModifierConnectorBtn::kKind);
            EXPECT_EQ(Rect(*popup, i).X, c.at[i].X);
            EXPECT_EQ(Rect(*popup, i).Y, c.at[i].Y);
            EXPECT_EQ(Rect(*popup, i).Width, 22);
        }
        EXPECT_EQ(popup->GetSeparators(), c.separators);
        popup->Close();
        Pump();
    }
}

TEST_F(IOModifierWndTest, EditableComponentsGetTheCommandColumn)
{
    struct Case
    {
        int fixedInput;
        std::vector<int> kinds;
    };
    // The type button, 800, comes after the commands. Without rename the other four move up, so
    // 801 takes the top place at y 4.
    const Case cases[] = {
        {-1, {803, 801, 802, 804, 805, 800}},
        // The clicked connector cannot be edited: no rename, the commands start at the top.
        {0, {801, 802, 804, 805, 800}},
    };
    for (const Case& c : cases)
    {
        TypedBox* box = Box({kCtFloat});
        box->editable = true;
        box->fixedInput = c.fixedInput;
        CIOModifierWnd* popup = Open(box);
        EXPECT_TRUE(popup->HasCommandColumn());
        ASSERT_EQ(popup->GetButtons().size(), c.kinds.size());
        for (size_t i = 0; i < c.kinds.size(); ++i)
        {
            EXPECT_EQ(popup->GetButtons()[i]->GetKind(), c.kinds[i]);
            if (c.kinds[i] != 800)
            {
                EXPECT_EQ(Rect(*popup, i), (platform::RectF{4, 4 + 22 * float(i), 16, 22}));
            }
        }
        // The command column ends at 4 + 16 = 20 and the type buttons begin 7 further on, the same
        // gap as between groups.
        EXPECT_EQ(Rect(*popup, c.kinds.size() - 1).X, 27);
        EXPECT_EQ(popup->GetCurrentType(), kCtFloat);
        EXPECT_TRUE(popup->GetButtons().back()->IsChecked());
        popup->Close();
        Pump();
    }
}

TEST_F(IOModifierWndTest, APopupNearTheScreenEdgeMovesToStayOnIt)
{
    const platform::WindowRect screen = platform::WindowSystem::Get().GetScreenRect();
    // The popup is 75 by 31 here, so opened at this point it would reach 65 past the right edge
    // and 26 past the bottom.
    CIOModifierWnd* popup = Open(Box({2, 3, 1}), {screen.right - 10, screen.bottom - 5});
    const platform::WindowRect rect = popup->GetScreenRect();
    EXPECT_EQ(rect.right, screen.Width());
    EXPECT_EQ(rect.bottom, screen.Height());
    // 4 + 3 buttons of 22 + 5, 4 + 22 + 5.
    EXPECT_EQ(rect.Width(), 75);
    EXPECT_EQ(rect.Height(), 31);
    // Keys reach the popup through the focus and clicks beside it through the capture; closing on
    // either depends on them.
    EXPECT_TRUE(popup->HasFocus());
    EXPECT_TRUE(popup->HasCapture());
}

TEST_F(IOModifierWndTest, HoveringAButtonShowsItsTextAndSendsItToTheMainWindow)
{
    StatusFrame frame;
    TypedBox* box = Box({kCtFloat});
    box->editable = true;
    CIOModifierWnd* popup = Open(box);
    struct Case
    {
        size_t button;
        std::string tip;
        std::string status;
    };
    // Commands use one text for both places. A type button shows the bare type name in the tip and
    // a full sentence in the status text. Index 5 is the type button, after the five commands.
    const Case cases[] = {
        {3, "Move connector pp", "Move connector pp"},
        {0, "Rename connector", "Rename connector"},
        {5, "Float", "Change connector to \"Float\""},
    };
    for (const Case& c : cases)
    {
        platform::WindowSystem::Get().InjectMouseMove(Centre(*popup, c.button));
        EXPECT_TRUE(popup->GetButtons()[c.button]->IsHover());
        ASSERT_FALSE(frame.Texts().empty());
        EXPECT_EQ(frame.Texts().back(), (std::pair<std::string, std::string>{"", c.status}));
        EXPECT_EQ(frame.senders.back(), popup->GetHandle());
        // The status text is there right after the move, but the tip waits for its delay, so the
        // clock has to pass it before messages are pumped.
        clock.Advance(CToolTip::kShowDelay + 10);
        Pump();
        ASSERT_FALSE(popup->GetToolTip().GetLines().empty());
        EXPECT_EQ(popup->GetToolTip().GetLines().front(), c.tip);
    }
    // Client (2, 150) is left of the buttons, which start at x 4, and below the last command,
    // which ends at 4 + 5 * 22 = 114. Leaving the buttons sends an empty text.
    platform::WindowSystem::Get().InjectMouseMove(popup->ClientToScreen({2, 150}));
    EXPECT_EQ(frame.Texts().back(), (std::pair<std::string, std::string>{"", ""}));
}

TEST_F(IOModifierWndTest, PressingDraggingOffAndReleasingDoesNothing)
{
    TypedBox* box = Box({kCtFloat, kCtInt});
    box->editable = true;
    CIOModifierWnd* popup = Open(box);
    Press(Centre(*popup, 1), true); // add
    EXPECT_TRUE(popup->GetButtons()[1]->IsPressed());
    Press(Centre(*popup, 6), false); // released over Int
    Pump();
    // Fatal on failure, because the lines below go on using the popup.
    ASSERT_TRUE(IsOpen());
    EXPECT_FALSE(popup->GetButtons()[1]->IsPressed());
    EXPECT_EQ(box->m_inputs.size(), 2u);
    EXPECT_EQ(box->GetInput(0)->GetType(), kCtFloat);
    // No step to undo means that neither the pressed add nor the Int under the release took
    // effect.
    EXPECT_FALSE(undo.Undo());
}

TEST_F(IOModifierWndTest, ATypeButtonChangesTheTypeAsAnUndoStepAndCloses)
{
    TypedBox* box = Box({kCtFloat, kCtInt, kCtString});
    CIOModifierWnd* popup = Open(box);
    // The box is not editable, so there is no command column and index 2 counts type buttons
    // alone.
    Click(Centre(*popup, 2)); // String
    Pump();
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(box->GetInput(0)->GetType(), kCtString);
    EXPECT_EQ(window.redraws, 1);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(box->GetInput(0)->GetType(), kCtFloat);
}

TEST_F(IOModifierWndTest, CommandButtonsSendTheirCommands)
{
    TypedBox* box = Box({kCtFloat});
    box->editable = true;
    window.GetCanvas().SetSelected(H(box), true);
    struct Case
    {
        size_t button;
        size_t inputs;
        int redraws;
        bool editOpen;
    };
    // Add, delete, rename: the rename opens the edit and does not repaint over it.
    const Case cases[] = {{1, 3, 1, false}, {2, 2, 1, false}, {0, 2, 0, true}};
    // The cases share one box and build on each other: two inputs become three with add, two again
    // with delete, and rename leaves them. Rename goes last because it leaves the name edit open.
    for (const Case& c : cases)
    {
        window.redraws = 0;
        CIOModifierWnd* popup = Open(box);
        Click(Centre(*popup, c.button));
        Pump();
        EXPECT_FALSE(IsOpen());
        EXPECT_EQ(box->m_inputs.size(), c.inputs);
        EXPECT_EQ(window.redraws, c.redraws);
        EXPECT_EQ(window.IsNameEditOpen(), c.editOpen);
    }
}

TEST_F(IOModifierWndTest, KeysAndAClickOutsideClose)
{
    TypedBox* box = Box({kCtFloat});
    for (const uint32_t key : {platform::kVkEscape, platform::kVkReturn, platform::kVkTab})
    {
        Open(box);
        platform::WindowSystem::Get().InjectKey(key, true);
        Pump();
        EXPECT_FALSE(IsOpen());
    }
    CIOModifierWnd* popup = Open(box);
    Click(popup->ClientToScreen({-20, 5}));
    Pump();
    EXPECT_FALSE(IsOpen());
    // Covers the three keys and the click together: none of them recorded an undo step.
    EXPECT_FALSE(undo.Undo());
}

} // namespace
