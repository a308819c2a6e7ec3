// A real toolbox attached to a real schematic window, offscreen: components placed in the
// schematic count as uses and come back in the background menu's recent list, favourites in
// its favourites list, a choice from either list places that component, and the strip's "Add
// to Toolbox" and a drop of dragged modules on the toolbox's list store library modules in
// the user group.

#include "GestureFixture.h"

#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/QuickKeys.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/ui/OffscreenResponder.h"
#include "platform/ui/PopupMenu.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using platform::OffscreenResponder;
using platform::PopupMenu;
using platform::WindowPoint;

constexpr int kActionAddToToolbox = 5;

// The schematic at zoom 8 from (0, 0) on the screen's left, the toolbox filled with every
// component type and the library's modules beside it, the default quick keys.
class ToolboxSchematicTest : public GestureTest
{
protected:
    ToolboxSchematicTest() : m_savedApp(SetAppFolder(m_folders.Root() + "/app")), m_toolbox(m_clock)
    {
        OffscreenResponder::Get().Reset();
        ResetQuickKeys();
        m_toolbox.FillItems();
        EXPECT_TRUE(m_toolbox.Create("toolbox", platform::kWsPopup | platform::kWsVisible,
                                     {500, 0, 700, 400}, 0));
        m_toolbox.ApplyFilter(true);
        m_toolbox.AttachSchematicWnd(&window);
        window.SetFocus();
    }
    ~ToolboxSchematicTest() override
    {
        m_toolbox.AttachSchematicWnd(nullptr);
        m_toolbox.Destroy();
        OffscreenResponder::Get().Reset();
        ResetQuickKeys();
        SetAppFolder(m_savedApp);
    }

    void Tap(uint32_t key)
    {
        Hold(key);
        Hold(key, false);
    }
    // Apart in time, so that two clicks never make a double click.
    void RightClick(WindowPoint point)
    {
        m_clock.Advance(2000);
        Move(point);
        platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, true, point);
        platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, false, point);
    }
    // The background menu shown by a right click at the point, answered with the command.
    PopupMenu BackgroundMenu(WindowPoint point, uint32_t command)
    {
        OffscreenResponder::Get().QueueMenuChoice(command);
        RightClick(point);
        auto menus = OffscreenResponder::Get().TakeShownMenus();
        EXPECT_EQ(menus.size(), 1u);
        return menus.empty() ? PopupMenu() : menus[0].menu;
    }
    static std::vector<std::string> Texts(const PopupMenu& menu)
    {
        std::vector<std::string> texts;
        for (const PopupMenu::Item& item : menu.GetItems())
            texts.push_back(item.text);
        return texts;
    }
    // The root's components of the type.
    std::vector<CInst*> OfType(int typeId) const
    {
        std::vector<CInst*> found;
        for (CInst* component : s.root->m_content->m_components)
            if (CInstHandle(component).GetTypeId() == typeId)
                found.push_back(component);
        return found;
    }
    CGOToolboxItem* ItemOfType(int typeId)
    {
        const int index = m_toolbox.FindItemIndexByTypeId(typeId);
        return index >= 0 ? m_toolbox.GetItems()[size_t(index)] : nullptr;
    }
    CInstCustom* Module(const std::string& name, uint16_t x, uint16_t y)
    {
        CInstCustom* module = s.AddModule();
        module->m_x = x;
        module->m_y = y;
        CInstHandle(module).SetLabel(name);
        return module;
    }
    // The module files of the library's user group.
    static std::vector<std::string> UserFiles()
    {
        std::vector<std::string> names;
        const std::string user = GetUserModulesFolder() + "/User";
        if (std::filesystem::is_directory(user))
            for (const auto& entry : std::filesystem::directory_iterator(user))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScopedUserFolders m_folders;
    std::string m_savedApp;
    CToolboxWnd m_toolbox;
};

TEST_F(ToolboxSchematicTest, PlacedComponentsAreRecentAndAChoiceFromTheListPlacesOneMore)
{
    CGOToolboxItem* edit = ItemOfType(11);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(m_toolbox.GetRecentItems().empty());

    Move({200, 160});
    Tap('F'); // the float edit's quick key
    ASSERT_EQ(OfType(11).size(), 1u);
    EXPECT_EQ(edit->GetUseCount(), 1u);
    EXPECT_EQ(m_toolbox.GetRecentItems(), std::vector<CGOToolboxItem*>{edit});

    const PopupMenu menu = BackgroundMenu({296, 240}, 18000);
    ASSERT_EQ(menu.GetItemCount(), 2u);
    const PopupMenu& recent = *menu.GetItems()[1].subMenu;
    EXPECT_EQ(Texts(recent), std::vector<std::string>{edit->GetName()});
    EXPECT_EQ(recent.GetItems()[0].commandId, 18000u);

    // The choice places another edit at the press point, one more edit step and one more use.
    const std::vector<CInst*> edits = OfType(11);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[1]->m_x, 37);
    EXPECT_EQ(edits[1]->m_y, 30);
    EXPECT_EQ(window.GetCanvas().GetSelection(), std::vector<CInstHandle>{CInstHandle(edits[1])});
    EXPECT_EQ(edit->GetUseCount(), 2u);
    EXPECT_EQ(Steps(), 2);
}

TEST_F(ToolboxSchematicTest, AFavouriteIsListedAndItsChoicePlacesIt)
{
    CGOToolboxItem* integer = ItemOfType(29);
    ASSERT_NE(integer, nullptr);
    integer->SetFavorite(true);

    const PopupMenu menu = BackgroundMenu({96, 80}, 18100);
    ASSERT_EQ(menu.GetItemCount(), 2u);
    const PopupMenu& favourites = *menu.GetItems()[0].subMenu;
    EXPECT_EQ(Texts(favourites), std::vector<std::string>{integer->GetName()});
    // Nothing was used yet: the recent list keeps its placeholder.
    EXPECT_TRUE(menu.GetItems()[1].subMenu->GetItems()[0].IsGrayed());

    const std::vector<CInst*> placed = OfType(29);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->m_x, 12);
    EXPECT_EQ(placed[0]->m_y, 10);
    EXPECT_EQ(m_toolbox.GetRecentItems(), std::vector<CGOToolboxItem*>{integer});
}

TEST_F(ToolboxSchematicTest, TheStripActionAndADropOnTheListStoreUserModules)
{
    const size_t itemsBefore = m_toolbox.GetItems().size();
    CInstCustom* alpha = Module("Alpha", 5, 5);
    CInstCustom* beta = Module("Beta", 20, 20);

    // The strip's "Add to Toolbox" for the selected module.
    window.GetCanvas().SelectItems({H(alpha)}, false);
    int index = -1;
    for (int i = 0; i < 14 && index < 0; ++i)
        if (window.GetCanvas().GetQuickActionAt(i) == kActionAddToToolbox)
            index = i;
    ASSERT_GE(index, 0);
    EXPECT_TRUE(window.RunQuickAction(index));
    EXPECT_EQ(UserFiles(), std::vector<std::string>{"Alpha.hom"});

    // The other module dragged from the schematic and released over the toolbox's list:
    // it is stored too and stays where it was, with nothing to undo.
    window.GetCanvas().SelectItems({H(beta)}, false);
    const platform::RectF body =
        window.GetCanvas().ContentRectToClient(H(beta).GetRect(window.GetCanvas().GetZoom()));
    const WindowPoint from{int32_t(body.X + body.Width / 2), int32_t(body.Y + body.Height / 2)};
    const platform::WindowRect list = m_toolbox.GetList().GetScreenRect();
    const WindowPoint over =
        window.ScreenToClient({(list.left + list.right) / 2, (list.top + list.bottom) / 2});
    Drag(from, {{from.x + 20, from.y}, over});
    EXPECT_EQ(UserFiles(), (std::vector<std::string>{"Alpha.hom", "Beta.hom"}));
    EXPECT_EQ(beta->m_x, 20);
    EXPECT_EQ(beta->m_y, 20);
    EXPECT_EQ(Steps(), 0);

    // Both are library items of the toolbox, and each file reads back as its module.
    ASSERT_EQ(m_toolbox.GetItems().size(), itemsBefore + 2);
    for (const char* name : {"Alpha", "Beta"})
    {
        CModule saved;
        saved.Load(GetUserModulesFolder() + "/User/" + name + ".hom");
        EXPECT_EQ(saved.GetName(), name);
    }
}

} // namespace
