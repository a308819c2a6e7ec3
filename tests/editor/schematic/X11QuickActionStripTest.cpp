// The quick-action strip on a virtual X server, with the pointer driven through the server
// (XTest): a click on a strip button changes the schematic as one undo step.

#include "X11SchematicFixture.h"

#include "graph/InstCustom.h"

#include <algorithm>

namespace
{

// Two boxes at the root's zoom of 8 in a window at the screen's origin: a (5, 5) covers
// (32, 40, 48, 32), b (20, 5) covers (152, 40, 48, 32).
class X11QuickActionStripTest : public X11SchematicTest
{
protected:
    bool InRoot(CInst* component) const
    {
        const std::vector<CInst*>& components = s.root->m_content->m_components;
        return std::find(components.begin(), components.end(), component) != components.end();
    }

    BoxInst* a = s.Box(1, 1, 5, 5);
    BoxInst* b = s.Box(1, 1, 20, 5);
};

TEST_F(X11QuickActionStripTest, ClickingMakeModuleOnTheStripMakesAModuleThatUndoTakesBack)
{
    // A band over both boxes selects them.
    Move(10, 20);
    Button(true);
    Move(220, 90);
    Button(false);
    ASSERT_EQ(window->GetCanvas().GetSelection().size(), 2u);
    // Two primitives offer Delete, Make Module and Link Selected: the second button hangs
    // under the group's bottom-left corner (32, 72): (52, 73, 16, 16).
    ASSERT_EQ(window->GetCanvas().GetQuickActions(), (std::vector<int>{0, 3, 4}));
    Move(60, 81);
    EXPECT_EQ(window->m_quickActionIndex, 1);
    Button(true);
    Button(false);
    EXPECT_FALSE(InRoot(a));
    EXPECT_FALSE(InRoot(b));
    ASSERT_EQ(s.root->m_content->m_components.size(), 1u);
    EXPECT_TRUE(s.root->m_content->m_components.front()->IsCustom());
    ASSERT_TRUE(list.Undo());
    EXPECT_TRUE(InRoot(a));
    EXPECT_TRUE(InRoot(b));
    EXPECT_EQ(s.root->m_content->m_components.size(), 2u);
    EXPECT_FALSE(list.CanUndo());
}

} // namespace
