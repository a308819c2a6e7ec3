// The code editor on a virtual X server: the editing window is a real child of the schematic
// window; a click through the server on another window of ours ends the edit once, a click on
// the editor itself does not, and Escape restores the text it was given.

#include "editor/code/MultiLineEditor.h"
#include "editor/code/MultiLineEditorOwner.h"

#include "../../platform/ui/X11TestSupport.h"

namespace
{

using platform::kWsPopup;
using platform::kWsVisible;
using testsupport::RecordingWindow;

class ReportingOwner : public IMultiLineEditorOwner
{
public:
    float GetFontHeight() override { return 14; }
    void OnEditChanged() override { ++changes; }
    void OnEditFinished(const CMultiLineStateData& oldState,
                        const CMultiLineStateData& newState) override
    {
        finished.push_back({oldState.text, newState.text});
    }
    uint32_t GetColor(int) override { return 0; }

    int changes = 0;
    std::vector<std::pair<std::string, std::string>> finished;
};

class X11CodeEditorTest : public testsupport::X11BackendTest
{
protected:
    void ClickAt(int x, int y)
    {
        XTestFakeMotionEvent(m_client, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_client, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_client, 1, False, CurrentTime);
        Settle();
    }

    // Opens the editor over a body of the schematic window at (100, 50) on the screen.
    void Open(CMultiLineEditor& editor, RecordingWindow& schematic, RecordingWindow& other)
    {
        ASSERT_TRUE(schematic.Create("schematic", kWsPopup | kWsVisible, {100, 50, 500, 350}, 0));
        ASSERT_TRUE(other.Create("other", kWsPopup | kWsVisible, {520, 50, 620, 150}, 0));
        CMultiLineStateData state;
        state.text = "float x;\r\nx = 1;";
        editor.SetState(state);
        ASSERT_TRUE(editor.CreateEditor({20, 20, 320, 120}, schematic.GetHandle()));
        Settle();
    }
};

TEST_F(X11CodeEditorTest, AClickOnAnotherWindowCommitsOnceAndAClickInsideDoesNot)
{
    ReportingOwner owner;
    CMultiLineEditor editor(&owner);
    RecordingWindow schematic;
    RecordingWindow other;
    Open(editor, schematic, other);
    ASSERT_TRUE(editor.HasFocus());
    editor.WindowProc(platform::kWmChar, 'y', 0);
    EXPECT_EQ(owner.changes, 1);

    ClickAt(100 + 20 + 60, 50 + 20 + 10);
    EXPECT_TRUE(editor.HasFocus());
    EXPECT_TRUE(owner.finished.empty());

    ClickAt(560, 100);
    EXPECT_FALSE(editor.HasFocus());
    ASSERT_EQ(owner.finished.size(), 1u);
    EXPECT_EQ(owner.finished[0].first, "float x;\r\nx = 1;");
    EXPECT_NE(owner.finished[0].second, owner.finished[0].first);
    ClickAt(120, 300);
    EXPECT_EQ(owner.finished.size(), 1u);
}

TEST_F(X11CodeEditorTest, EscapeRestoresTheReceivedTextAndReportsIt)
{
    ReportingOwner owner;
    CMultiLineEditor editor(&owner);
    RecordingWindow schematic;
    RecordingWindow other;
    Open(editor, schematic, other);
    editor.WindowProc(platform::kWmChar, 'z', 0);
    editor.WindowProc(platform::kWmKeyDown, platform::kVkEscape, 0);
    Settle();
    EXPECT_EQ(editor.GetText(), "float x;\r\nx = 1;");
    EXPECT_EQ(owner.changes, 2);
    ASSERT_EQ(owner.finished.size(), 1u);
    EXPECT_EQ(owner.finished[0].first, owner.finished[0].second);
}

} // namespace
