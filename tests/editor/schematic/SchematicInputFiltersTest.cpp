/*
 * Checks which key messages are held back and which window gets the mouse wheel, first by calling
 * the key filter on single messages and then through the window system. In the second part,
 * constructing a schematic window puts the filters in place, and two plain windows count what
 * reaches them. Injected input goes to the focus window unless a filter drops it or sends it
 * elsewhere. The window system is shared by the tests, so the fixture resets it before and after
 * each one.
 */
#include "editor/schematic/SchematicInputFilters.h"
#include "editor/schematic/SchematicWnd.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

#include <gtest/gtest.h>

using namespace platform;

namespace
{

struct KeyCase
{
    uint32_t virtualKey;
    uint32_t flags;
    bool dropped;
};

TEST(SchematicInputFilters, ModifierRepeatsAndUnmatchedReleasesAreDropped)
{
    const KeyCase cases[] = {
        {kVkShift, 0, false},
        {kVkShift, kKeyFlagPrevious, true},
        {kVkShift, kKeyFlagPrevious | kKeyFlagTransition, false},
        {kVkShift, kKeyFlagTransition, true},
        {kVkControl, kKeyFlagPrevious, true},
        {kVkMenu, kKeyFlagTransition, true},
        {'A', kKeyFlagPrevious, false},
        {'A', kKeyFlagTransition, false},
    };
    for (const KeyCase& c : cases)
    {
        uint32_t id = (c.flags & kKeyFlagTransition) ? kWmKeyUp : kWmKeyDown;
        // The last field is laid out as in a Windows key message: repeat count 1 in the low word,
        // the key flags from bit 16 up.
        InputMessage message{1, id, c.virtualKey, 1 | (int64_t(c.flags) << 16)};
        EXPECT_EQ(FilterModifierKeyRepeats(message), c.dropped) << c.virtualKey << " " << c.flags;
    }
}

class CountingWindow : public Window
{
public:
    int keyDowns = 0;
    int wheels = 0;

protected:
    void OnKeyDown(uint32_t, uint32_t, uint32_t) override { ++keyDowns; }
    bool OnMouseWheel(uint32_t, int32_t, WindowPoint) override
    {
        ++wheels;
        return true;
    }
};

class SchematicInputFiltersInstalled : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the filters installed by the schematic
    // window have to outlast the reset.
    SchematicInputFiltersInstalled() { WindowSystem::Get().Reset(); }
    ~SchematicInputFiltersInstalled() override
    {
        WindowSystem::Get().Reset();
        // Runs the work still queued while the windows and the thread scope exist, as members are
        // destroyed after this body.
        while (GuiThread::Get().Pump() > 0)
        {
        }
    }

    ManualClock clock;
    ManualGuiThreadScope scope{clock};
    // Making a schematic window installs the filters.
    CSchematicWnd schematic;
    CountingWindow focused;
    CountingWindow other;
};

TEST_F(SchematicInputFiltersInstalled, HeldModifierReachesTheWindowOnce)
{
    ASSERT_TRUE(focused.Create("f", kWsPopup | kWsVisible, {0, 0, 50, 50}, 0));
    focused.SetFocus();
    WindowSystem::Get().InjectKey(kVkShift, true);
    WindowSystem::Get().InjectKey(kVkShift, true);
    WindowSystem::Get().InjectKey(kVkShift, true);
    EXPECT_EQ(focused.keyDowns, 1);
    WindowSystem::Get().InjectKey('A', true);
    WindowSystem::Get().InjectKey('A', true);
    // One for the held Shift and two for 'A', whose repeats pass.
    EXPECT_EQ(focused.keyDowns, 3);
}

TEST_F(SchematicInputFiltersInstalled, WheelGoesToTheWindowUnderThePointerUnlessCaptured)
{
    ASSERT_TRUE(focused.Create("f", kWsPopup | kWsVisible, {0, 0, 50, 50}, 0));
    ASSERT_TRUE(other.Create("o", kWsPopup | kWsVisible, {100, 0, 150, 50}, 0));
    focused.SetFocus();
    WindowSystem::Get().InjectMouseWheel(kWheelDelta, {120, 10});
    EXPECT_EQ(other.wheels, 1);
    EXPECT_EQ(focused.wheels, 0);
    focused.SetCapture();
    // The pointer is still over the other window, but capture wins.
    WindowSystem::Get().InjectMouseWheel(kWheelDelta, {120, 10});
    EXPECT_EQ(focused.wheels, 1);
    focused.ReleaseCapture();
    // Over no window of ours the focus window keeps it.
    WindowSystem::Get().InjectMouseWheel(kWheelDelta, {300, 300});
    EXPECT_EQ(focused.wheels, 2);
}

} // namespace
