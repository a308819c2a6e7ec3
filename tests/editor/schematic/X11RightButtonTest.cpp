// The right button of the schematic window on a virtual X server, with pointer and keys driven
// through the server (XTest): the connector editor's rename and type change and the link
// menu each change the schematic, and undo restores it.

#include "X11SchematicFixture.h"

#include "editor/schematic/widgets/EditAutoClose.h"
#include "editor/schematic/widgets/IOModifierWnd.h"
#include "editor/support/graphics/GOButton.h"
#include "graph/Link.h"
#include "platform/ui/MenuWindow.h"

#include <vector>

// Xlib's macros come after every header of ours; this file is compiled on its own.
#include <X11/Xutil.h>

namespace
{

// A box whose connectors can be edited and whose input 0 takes Float or Int.
class EditableBox : public BoxInst
{
public:
    using BoxInst::BoxInst;
    bool CanChangeInputType(int) override { return true; }
    void GetInputTypes(std::vector<int>& types, int) override { types = {2, 3}; }
    bool CanEditInput(int) override { return true; }
    int GetFirstEditableInput() override { return 0; }
};

class X11RightButtonTest : public X11SchematicTest
{
protected:
    void TearDown() override
    {
        platform::SetMenuShownHook(nullptr);
        X11SchematicTest::TearDown();
    }

    // Adds the box, its input 0 named "in", before the window opens.
    EditableBox* AddBox()
    {
        auto* added = new EditableBox(s.root, 2, 1);
        added->m_x = 10;
        added->m_y = 10;
        s.root->m_content->AddComponent(added);
        CInstHandle(added).RenameConnector(0, "in");
        return added;
    }
    // Right-clicks input 0 of the box: the connector editor opens at the pointer.
    CIOModifierWnd* OpenConnectorEditor()
    {
        const platform::RectF input = CInstHandle(box).GetConnectorRect(0, 8);
        const platform::PointF at = window->GetCanvas().ContentToClient(
            {input.X + input.Width / 2, input.Y + input.Height / 2});
        Click(int(at.X), int(at.Y), 3);
        const std::vector<CIOModifierWnd*>& open = CIOModifierWnd::GetOpenPopups();
        return open.size() == 1 ? open[0] : nullptr;
    }
    // Clicks the popup's button through the server.
    void ClickButton(CIOModifierWnd& popup, size_t index)
    {
        const platform::RectF r = popup.GetButtons().at(index)->GetRect();
        const platform::WindowPoint at =
            popup.ClientToScreen({int32_t(r.X + r.Width / 2), int32_t(r.Y + r.Height / 2)});
        Click(at.x, at.y);
        // The closed popup is deleted on the next pass.
        Settle();
    }

    EditableBox* box = AddBox();
};

TEST_F(X11RightButtonTest, ARenameTypedIntoTheEditRenamesTheConnector)
{
    CIOModifierWnd* popup = OpenConnectorEditor();
    ASSERT_NE(popup, nullptr);
    ClickButton(*popup, 0); // rename
    EXPECT_TRUE(CIOModifierWnd::GetOpenPopups().empty());
    ASSERT_TRUE(window->IsNameEditOpen());
    EXPECT_EQ(window->GetNameEdit()->GetText(), "in");
    Type({'g', 'a', 'i', 'n', XK_Return});
    EXPECT_FALSE(window->IsNameEditOpen());
    EXPECT_EQ(CInstHandle(box).GetConnectorName(0), "gain");
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(CInstHandle(box).GetConnectorName(0), "in");
    EXPECT_FALSE(list.CanUndo());
}

TEST_F(X11RightButtonTest, ATypeChosenInTheConnectorEditorChangesTheConnector)
{
    CIOModifierWnd* popup = OpenConnectorEditor();
    ASSERT_NE(popup, nullptr);
    const unsigned long xWindow = m_backend->GetXWindow(popup->GetHandle());
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_client, xWindow, &attributes);
    EXPECT_EQ(attributes.map_state, IsViewable);
    ClickButton(*popup, 6); // Int
    EXPECT_TRUE(CIOModifierWnd::GetOpenPopups().empty());
    EXPECT_EQ(box->GetInput(0)->GetType(), 3);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(box->GetInput(0)->GetType(), 2);
    EXPECT_FALSE(list.CanUndo());
}

TEST_F(X11RightButtonTest, AChoiceInTheLinkMenuBendsTheLink)
{
    BoxInst* from = s.Box(0, 1, 0, 20);
    BoxInst* to = s.Box(1, 0, 40, 20);
    CLink* link = s.Link(from, 0, to, 0);
    // The shown menu's first item adds a bend point where the menu was opened.
    platform::SetMenuShownHook(
        [&](const platform::MenuSession& session)
        {
            const platform::WindowRect item = session.GetLevel(0)->GetItemScreenRect(0);
            XTestFakeMotionEvent(m_client, -1, (item.left + item.right) / 2,
                                 (item.top + item.bottom) / 2, CurrentTime);
            XTestFakeButtonEvent(m_client, 1, True, CurrentTime);
            XTestFakeButtonEvent(m_client, 1, False, CurrentTime);
            XSync(m_client, False);
        });
    Click(150, 168, 3);
    platform::SetMenuShownHook(nullptr);
    EXPECT_EQ(CLinkHandle(link).GetBendPoints(1), (std::vector<platform::PointF>{{19, 21}}));
    ASSERT_TRUE(list.Undo());
    EXPECT_FALSE(CLinkHandle(link).HasPoints());
    EXPECT_FALSE(list.CanUndo());
}

} // namespace
