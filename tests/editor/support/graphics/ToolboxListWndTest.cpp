// The toolbox list window offscreen: layout and scroll bar, clamped scrolling, selection that
// scrolls to the nearer edge, loading and freeing of the items' library modules, the corner
// object, and the texts and loading bar of an empty list.

#include "editor/support/graphics/ToolboxListWnd.h"
#include "editor/schematic/MainWindowFake.h"
#include "editor/schematic/widgets/ToolTip.h"
#include "editor/support/graphics/GOToolboxItem.h"
#include "editor/support/toolbox/Module.h"
#include "engine/AudioEngineLock.h"
#include "engine/ScopedUserFolders.h"
#include "graph/InstCustom.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/WindowTypes.h"
#include "style/UiStyle.h"
#include "support/SlowStepProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

class ListOwner : public IToolboxItemOwner
{
public:
    bool CanInsertItem(const CGOToolboxItem*) const override { return true; }
    const CToolboxListWnd* GetItemList() const override { return &list; }

    CToolboxListWnd list;
};

// A corner object of a fixed size.
class Corner : public CGraphicsObj
{
public:
    Corner() { m_rect = {0, 0, 30, 12}; }
    void Draw(platform::Graphics*, float, platform::PointF) override {}
};

class ToolboxList : public testing::Test
{
protected:
    ToolboxList()
    {
        platform::WindowSystem::Get().Reset();
        EXPECT_TRUE(m_owner.list.Create("toolbox list", platform::kWsPopup | platform::kWsVisible,
                                        {0, 0, 200, 100}, 0));
    }
    ~ToolboxList() override
    {
        m_owner.list.Destroy();
        platform::WindowSystem::Get().Reset();
    }

    // Items of compact rows (21 pixels), each with a module loaded in memory.
    void MakeItems(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            auto* module = new CModule("Module " + std::to_string(i), &m_source);
            m_items.push_back(std::make_unique<CGOToolboxItem>(&m_owner, module));
        }
    }
    std::vector<CGOToolboxItem*> Items(size_t from = 0, size_t to = size_t(-1)) const
    {
        std::vector<CGOToolboxItem*> items;
        for (size_t i = from; i < std::min(to, m_items.size()); ++i)
            items.push_back(m_items[i].get());
        return items;
    }
    CToolboxListWnd& List() { return m_owner.list; }

    ScopedUserFolders m_folders;
    CInstCustom m_source{1, nullptr, {0, 0}, nullptr};
    ListOwner m_owner;
    std::vector<std::unique_ptr<CGOToolboxItem>> m_items;
};

} // namespace

TEST_F(ToolboxList, LaysItemsOutAndSizesTheScrollBar)
{
    MakeItems(10);
    Corner corner;
    List().SetCornerObject(&corner);
    List().SetItems(Items());
    for (size_t i = 0; i < m_items.size(); ++i)
        EXPECT_EQ(m_items[i]->GetRect().Y, 21.0f * float(i));
    EXPECT_EQ(m_items[0]->GetRect().Width, 200);
    const platform::RectF bar = List().GetScrollBar().GetRect();
    EXPECT_EQ(bar.X, 190);
    EXPECT_EQ(bar.Width, 10);
    EXPECT_EQ(bar.Height, 100);
    EXPECT_FLOAT_EQ(List().GetScrollBar().GetProportion(), 100.0f / 210.0f);
    EXPECT_FLOAT_EQ(List().GetItemsThatFit(), 100.0f / 21.0f);
    EXPECT_TRUE(corner.IsVisible());
    EXPECT_EQ(corner.GetRect().X, 145);

    // A narrow list has no room for the corner object.
    List().Move({0, 0, 60, 100});
    EXPECT_FALSE(corner.IsVisible());
    List().SetCornerObject(nullptr);
}

TEST_F(ToolboxList, ScrollingIsClampedToTheContent)
{
    List().SetScroll(-30);
    EXPECT_EQ(List().GetScroll(), 0); // no items: nothing to scroll
    MakeItems(10);
    List().SetItems(Items());
    const struct
    {
        float asked;
        float offset;
        float position;
    } cases[] = {{50, 0, 0}, {-55, -55, 0.5f}, {-500, -110, 1}, {-110, -110, 1}, {0, 0, 0}};
    for (const auto& row : cases)
    {
        List().SetScroll(row.asked);
        EXPECT_EQ(List().GetScroll(), row.offset) << row.asked;
        EXPECT_FLOAT_EQ(List().GetScrollBar().GetPosition(), row.position) << row.asked;
    }
    // Content shorter than the view does not scroll.
    List().SetItems(Items(0, 3));
    List().SetScroll(-20);
    EXPECT_EQ(List().GetScroll(), 0);
}

TEST_F(ToolboxList, SelectingScrollsTheItemToTheNearerEdge)
{
    MakeItems(10);
    List().SetItems(Items());
    List().SelectItem(m_items[7].get(), false); // below the view: to the bottom edge
    EXPECT_EQ(List().GetSelectedItem(), m_items[7].get());
    EXPECT_EQ(List().GetSelectionCount(), 1);
    EXPECT_TRUE(List().HasSelectionChanged());
    EXPECT_EQ(List().GetScroll(), 100 - 168);
    List().SelectItem(m_items[1].get(), false); // above: to the top edge
    EXPECT_EQ(List().GetScroll(), -21);
    List().SelectItem(m_items[2].get(), false); // inside: no scrolling
    EXPECT_EQ(List().GetScroll(), -21);

    // Animated, in steps, to the same place.
    List().ClearSelectionChanged();
    List().SelectItem(m_items[9].get(), true);
    EXPECT_EQ(List().GetScroll(), -110);
    EXPECT_TRUE(List().HasSelectionChanged());
    EXPECT_FLOAT_EQ(List().AnimateScroll(-200, -20), 110); // stops where the content ends
    EXPECT_EQ(List().GetScroll(), 0);

    // An item that is not in the list clears the selection.
    auto stranger = std::make_unique<CGOToolboxItem>(&m_owner, nullptr);
    List().SelectItem(stranger.get(), false);
    EXPECT_EQ(List().GetSelectedItem(), nullptr);
    EXPECT_EQ(List().GetSelectionCount(), 0);
    List().SelectItem(m_items[3].get(), false);
    List().SetItems(Items(4));
    EXPECT_EQ(List().GetSelectedItem(), nullptr); // the selected item left the list
}

TEST_F(ToolboxList, ModulesAreKeptOnlyNearTheViewAndFreedWhenTheirItemsLeave)
{
    MakeItems(20);
    List().SetItems(Items());
    // Loaded within one view height of the view (rows 0 to 9 reach below 200), freed beyond.
    for (size_t i = 0; i < m_items.size(); ++i)
        EXPECT_EQ(m_items[i]->GetModule()->IsModuleLoaded(), i < 10) << i;
    List().SetItems(Items(0, 2));
    for (size_t i = 0; i < m_items.size(); ++i)
        EXPECT_EQ(m_items[i]->GetModule()->IsModuleLoaded(), i < 2) << i;
}

// In a pass (the audio mutex held, as by a mouse message) the previews are drawn in the GUI
// thread's next step, with the audio mutex free; the far modules are freed at once.
TEST_F(ToolboxList, InAPassThePreviewsAreDrawnInTheNextStepOutsideIt)
{
    platform::ManualClock clock;
    platform::ManualGuiThreadScope manual(clock);
    MakeItems(20);
    ScopedSlowStepProbe probe;
    {
        AudioEngineGuard pass;
        List().SetItems(Items());
    }
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        EXPECT_EQ(m_items[i]->GetModule()->GetPreview(), nullptr) << i;
        if (i >= 10)
            EXPECT_FALSE(m_items[i]->GetModule()->IsModuleLoaded()) << i;
    }
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("library previews"));
    for (size_t i = 0; i < m_items.size(); ++i)
        EXPECT_EQ(m_items[i]->GetModule()->GetPreview() != nullptr, i < 10) << i;
}

TEST_F(ToolboxList, AnEmptyListShowsLoadingThenNoItems)
{
    const auto paint = [&](float progress)
    {
        List().SetProgress(progress);
        List().Redraw(false);
        auto bitmap = std::make_unique<platform::Bitmap>(200, 100);
        platform::Graphics graphics(bitmap.get());
        List().Paint(graphics);
        return bitmap;
    };
    const uint32_t background = GetUiColour(384).GetValue();
    const uint32_t bar = GetUiColour(385).GetValue();
    const auto loading = paint(0.5f);
    EXPECT_EQ(loading->GetPixel(20, 1), bar);
    EXPECT_EQ(loading->GetPixel(150, 1), background);
    EXPECT_EQ(loading->GetPixel(20, 5), background);
    const auto done = paint(1);
    EXPECT_EQ(done->GetPixel(20, 1), background);
    // Both texts are drawn in the middle, and they differ.
    const auto inked = [&](const platform::Bitmap& bitmap)
    {
        int count = 0;
        for (int y = 30; y < 70; ++y)
            for (int x = 20; x < 180; ++x)
                count += bitmap.GetPixel(x, y) != background;
        return count;
    };
    EXPECT_GT(inked(*loading), 20);
    EXPECT_GT(inked(*done), 20);
    EXPECT_NE(loading->GetPixels(), done->GetPixels());
}

TEST_F(ToolboxList, TheMouseHoversPressesAndSelectsItems)
{
    MakeItems(3);
    List().SetItems(Items());
    platform::WindowSystem& system = platform::WindowSystem::Get();
    system.InjectMouseMove({100, 30});
    EXPECT_TRUE(m_items[1]->IsHover());
    EXPECT_FALSE(m_items[0]->IsHover());
    const platform::RectF star = m_items[0]->GetFavoriteBtn().GetRect();
    const platform::WindowPoint onStar{int32_t(star.X + 6), int32_t(star.Y + 6)};
    system.InjectMouseMove(onStar);
    EXPECT_TRUE(m_items[0]->IsHover());
    EXPECT_TRUE(m_items[0]->GetFavoriteBtn().IsHover());
    EXPECT_FALSE(m_items[1]->IsHover());
    system.InjectMouseButton(platform::MouseButton::Left, true, onStar);
    EXPECT_TRUE(m_items[0]->GetFavoriteBtn().IsPressed());
    EXPECT_EQ(List().GetSelectedItem(), m_items[0].get());
    system.InjectMouseButton(platform::MouseButton::Left, false, onStar);
    EXPECT_FALSE(m_items[0]->GetFavoriteBtn().IsPressed());
}

TEST_F(ToolboxList, ClearingTheHoverInfoHidesTheTipClearsTheStatusAndFindsTheHoverAgain)
{
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope scope{clock};
    StatusFrame frame;
    MakeItems(3);
    List().SetItems(Items());
    platform::WindowSystem::Get().InjectMouseMove({100, 30});
    ASSERT_TRUE(m_items[1]->IsHover());
    List().GetToolTip().Show("Module 1", {0, 21, 200, 42});
    ASSERT_TRUE(List().GetToolTip().IsActive());
    // The items change under the resting pointer: the one now under it is hovered.
    List().SetItems(Items(1));
    List().ClearHoverInfo();
    EXPECT_FALSE(List().GetToolTip().IsActive());
    EXPECT_TRUE(m_items[2]->IsHover());
    EXPECT_FALSE(m_items[1]->IsHover());
    ASSERT_FALSE(frame.Texts().empty());
    EXPECT_EQ(frame.Texts().back(), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(frame.senders.back(), List().GetHandle());
}
