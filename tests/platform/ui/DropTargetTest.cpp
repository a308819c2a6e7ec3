/*
 * Drives drag sessions over three windows and checks which drop target is called, in what order
 * and with what data, then checks the window that shows a drag picture. A DragSession is given
 * screen points; it finds the window under each one, or a parent that has a target, and calls that
 * target. The recording target logs the calls, and the tests compare the log after the moves and
 * drops. The fixture registers only the parent window, so the child and the other window start
 * without a target.
 */
#include "platform/ui/DropTarget.h"
#include "WindowTestSupport.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/DragImage.h"

using namespace platform;
using testsupport::RecordingWindow;
using testsupport::WindowLayerTest;

namespace
{

// Logs each callback by name and keeps the data of the last drop. Enter and over both return
// answer, so setting it to kDropEffectNone makes the target refuse; OnDrop accepts whatever answer
// says.
class RecordingDropTarget : public IDropTarget
{
public:
    std::vector<std::string> events;
    std::vector<std::string> droppedFiles;
    std::optional<std::string> droppedText;
    WindowPoint lastPoint;
    uint32_t answer = kDropEffectCopy;

    uint32_t OnDragEnter(const DragData&, uint32_t, WindowPoint point) override
    {
        events.push_back("enter");
        lastPoint = point;
        return answer;
    }
    uint32_t OnDragOver(const DragData&, uint32_t, WindowPoint point) override
    {
        events.push_back("over");
        lastPoint = point;
        return answer;
    }
    void OnDragLeave() override { events.push_back("leave"); }
    bool OnDrop(const DragData& data, uint32_t, WindowPoint point) override
    {
        events.push_back("drop");
        droppedFiles = data.files;
        droppedText = data.text;
        lastPoint = point;
        return true;
    }
};

// Rectangles are left, top, right, bottom. The child is placed relative to the parent's corner at
// (100, 100), so it covers 110 to 160 on the screen both ways. The checks are EXPECT because
// gtest's ASSERT macros cannot be used in a constructor.
class DropTargetTest : public WindowLayerTest
{
protected:
    DropTargetTest()
    {
        EXPECT_TRUE(m_parent.Create("parent", kWsVisible, {100, 100, 400, 300}, 0));
        EXPECT_TRUE(
            m_child.Create("child", kWsChild | kWsVisible, {10, 10, 60, 60}, m_parent.GetHandle()));
        EXPECT_TRUE(m_other.Create("other", kWsVisible, {500, 100, 600, 200}, 0));
        RegisterDropTarget(m_parent.GetHandle(), &m_target);
    }

    RecordingWindow m_parent;
    RecordingWindow m_child;
    RecordingWindow m_other;
    RecordingDropTarget m_target;
};

TEST_F(DropTargetTest, SyntheticFileDropReachesTheTargetOfTheWindowOrItsParent)
{
    DragData data;
    // The paths add up to more than 72,000 characters, so a list or name cut short on the way
    // would fail the comparison below.
    for (int i = 0; i < 300; ++i)
        data.files.push_back("/music/a folder with a long name/file " + std::to_string(i) +
                             std::string(200, 'x') + ".wav");
    DragSession drag(data);
    // Over the child, which has no target of its own: the parent's answers.
    EXPECT_EQ(drag.Move({120, 120}, 0), kDropEffectCopy);
    EXPECT_EQ(drag.Move({125, 120}, 0), kDropEffectCopy);
    EXPECT_TRUE(drag.Drop({130, 140}, 0));
    // The first Move gives only "enter"; Drop sends one more "over" for its own point before
    // "drop".
    EXPECT_EQ(m_target.events, (std::vector<std::string>{"enter", "over", "over", "drop"}));
    EXPECT_EQ(m_target.droppedFiles, data.files);
    // Points reach the target in the coordinates of the window that owns it: (130, 140) less the
    // parent's corner (100, 100) is (30, 40), not the child's (20, 30).
    EXPECT_EQ(m_target.lastPoint, (WindowPoint{30, 40}));
}

TEST_F(DropTargetTest, LeavingTheWindowLeavesTheTarget)
{
    DragData data;
    // The explicit length of 13 keeps the null byte and the text behind it.
    data.text = std::string("bounded\0after", 13);
    {
        DragSession drag(data);
        drag.Move({150, 150}, 0);
        // x = 550 lies in the other window, which has no target, so the move yields no effect and
        // the drop adds no event.
        EXPECT_EQ(drag.Move({550, 150}, 0), kDropEffectNone);
        EXPECT_FALSE(drag.Drop({550, 150}, 0));
    }
    EXPECT_EQ(m_target.events, (std::vector<std::string>{"enter", "leave"}));
    {
        DragSession drag(data);
        drag.Move({150, 150}, 0);
        // A drag that ends without a drop leaves.
    }
    EXPECT_EQ(m_target.events.back(), "leave");
}

TEST_F(DropTargetTest, TextArrivesWithItsOwnSizeAndARefusingTargetGetsNoDrop)
{
    DragData data;
    data.text = std::string("a\0b", 3);
    DragSession drag(data);
    // With no Move before it, Drop has to enter the target itself.
    EXPECT_TRUE(drag.Drop({150, 150}, 0));
    EXPECT_EQ(m_target.droppedText, std::optional<std::string>(std::string("a\0b", 3)));
    m_target.events.clear();
    m_target.answer = kDropEffectNone;
    DragSession refused(data);
    EXPECT_FALSE(refused.Drop({150, 150}, 0));
    EXPECT_EQ(m_target.events, (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(DropTargetTest, RevokedOrDestroyedWindowsTakeNoDrops)
{
    EXPECT_EQ(DropTargetWindowAt({150, 150}), m_parent.GetHandle());
    RevokeDropTarget(m_parent.GetHandle());
    EXPECT_EQ(DropTargetWindowAt({150, 150}), 0u);
    // Destroying a window must end its registration, and no target is left only if the parent's
    // was revoked too.
    RegisterDropTarget(m_other.GetHandle(), &m_target);
    EXPECT_TRUE(HasDropTargets());
    m_other.Destroy();
    EXPECT_FALSE(HasDropTargets());
}

TEST_F(DropTargetTest, DragImageFollowsTheMouseWithItsHotSpot)
{
    Bitmap picture(20, 10);
    picture.SetPixel(5, 5, 0xFFFF0000);
    DragImage image(picture);
    ASSERT_TRUE(image.BeginDrag(m_parent.GetHandle(), {4, 3}, {50, 60}));
    const Window* shown = image.GetImageWindow();
    ASSERT_NE(shown, nullptr);
    // Left is 100 + 50 - 4 = 146 and top is 100 + 60 - 3 = 157: parent corner plus point less hot
    // spot. The 20 by 10 picture gives the far corner.
    EXPECT_EQ(shown->GetRect(), (WindowRect{146, 157, 166, 167}));
    EXPECT_TRUE(shown->GetStyle() & kWsPopup);
    image.DragMove({70, 80});
    EXPECT_EQ(shown->GetRect(), (WindowRect{166, 177, 186, 187}));
    Pump();
    EXPECT_EQ(shown->GetSurface().GetPixel(5, 5) | 0xFF000000, 0xFFFF0000u);
    EXPECT_EQ(shown->GetSurface().GetPixel(0, 0), 0xFFC8C8C8u);
    EXPECT_EQ(image.EndDrag(), m_parent.GetHandle());
    EXPECT_EQ(image.GetImageWindow(), nullptr);
    EXPECT_FALSE(image.IsDragging());
}

} // namespace
