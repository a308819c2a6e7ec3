// Quick keys in the schematic window: a key bound to a component type places that component at
// the mouse, or below the one selected item, as one edit that becomes the selection.
#include "GestureFixture.h"
#include "editor/support/toolbox/QuickKeys.h"
#include "engine/ScopedUserFolders.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"

namespace
{

// Boxes at zoom 8; the default quick keys (no settings file); the mouse at client (200, 160).
class QuickKeyPlacementTest : public GestureTest
{
protected:
    QuickKeyPlacementTest()
    {
        ResetQuickKeys();
        window.SetFocus();
        Move({200, 160});
    }
    ~QuickKeyPlacementTest() override { ResetQuickKeys(); }

    void Tap(uint32_t key)
    {
        platform::WindowSystem::Get().InjectKey(key, true);
        platform::WindowSystem::Get().InjectKey(key, false);
    }
    // The components of the root that are not the box.
    std::vector<CInst*> Made() const
    {
        std::vector<CInst*> made;
        for (CInst* component : s.root->m_content->m_components)
            if (component != a)
                made.push_back(component);
        return made;
    }

    ScopedUserFolders folders;
    BoxInst* a = s.Box(0, 1, 3, 2);
};

TEST_F(QuickKeyPlacementTest, AQuickKeyPlacesItsComponentAtTheMouseAsOneSelectedEdit)
{
    Tap('F'); // the float edit
    const std::vector<CInst*> made = Made();
    ASSERT_EQ(made.size(), 1u);
    const CInstHandle edit(made.front());
    EXPECT_EQ(edit.GetTypeId(), 11);
    EXPECT_EQ(made.front()->m_x, 25);
    EXPECT_EQ(made.front()->m_y, 20);
    EXPECT_EQ(window.GetCanvas().GetSelection(), std::vector<CInstHandle>{edit});
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_TRUE(Made().empty());
}

TEST_F(QuickKeyPlacementTest, WithOneSelectedItemTheComponentGoesOneUnitBelowIt)
{
    window.GetCanvas().SetSelected(H(a), true);
    const platform::RectF box = H(a).GetRect(8);
    Tap('D'); // the integer edit, indented one unit
    const std::vector<CInst*> made = Made();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(CInstHandle(made.front()).GetTypeId(), 29);
    EXPECT_EQ(made.front()->m_x, static_cast<int>(box.X / 8) + 1);
    EXPECT_EQ(made.front()->m_y, static_cast<int>((box.Y + box.Height) / 8) + 1);
    EXPECT_EQ(window.GetCanvas().GetSelection(),
              std::vector<CInstHandle>{CInstHandle(made.front())});
}

TEST_F(QuickKeyPlacementTest, ModifiersMustMatchAndOnlyTheIdleEditorPlaces)
{
    // Ctrl+F is bound to nothing.
    Hold(platform::kVkControl);
    Tap('F');
    Hold(platform::kVkControl, false);
    EXPECT_TRUE(Made().empty());
    // Outside the editing run mode the key goes to the schematic's components.
    SetRunMode(1);
    Tap('F');
    SetRunMode(0);
    EXPECT_TRUE(Made().empty());
    EXPECT_EQ(Steps(), 0);
}

} // namespace
