/*
 * Runs timed events by calling Execute directly, without a scheduler, and reads their effects from
 * fakes: the graph's log, the fields of the fake components and what the fake script recorded. The
 * message box record and the cursor count are shared by the whole process, so the tests that use
 * them clear them first. Several events are also run without a component, which they must survive.
 */
#include "FakeGraphSeam.h"

#include "engine/GuiTimedEvent.h"
#include "platform/Log.h"
#include "platform/ui/Cursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{

TEST(CustomTimedEvent, ReleaseRunsOnceWhetherOrNotTheEventRan)
{
    int ran = 0;
    int released = 0;
    {
        CTimedEventCustom event(
            nullptr, [&]() { ++ran; }, [&]() { ++released; }, "Invalidate");
        event.Execute();
        // Execute leaves the release alone; the destructor at the end of the block calls it, which
        // takes the count from 0 to 1.
        EXPECT_EQ(released, 0);
    }
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(released, 1);
    {
        // Destroyed without ever being executed: ran stays at 1, but released still rises to 2, so
        // whatever the release frees is not lost with a cancelled event.
        CTimedEventCustom cancelled(
            nullptr, [&]() { ++ran; }, [&]() { ++released; }, "x");
    }
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(released, 2);
}

TEST(CustomTimedEvent, BothCallablesAreRequired)
{
    EXPECT_THROW(CTimedEventCustom(
                     nullptr, nullptr, []() {}, "a"),
                 std::invalid_argument);
    EXPECT_THROW(CTimedEventCustom(
                     nullptr, []() {}, nullptr, "a"),
                 std::invalid_argument);
}

TEST(CustomTimedEvent, AThrowingReleaseDoesNotEscapeTheDestructor)
{
    // The event is created and destroyed inside the macro's block, so the throw happens in its
    // destructor. Destructors are noexcept by default, and an exception leaving one would end the
    // whole test program through std::terminate.
    EXPECT_NO_THROW({
        CTimedEventCustom event(
            nullptr, []() {}, []() { throw std::runtime_error("x"); }, "a");
    });
}

// A view event is given the script component and an input index, and reaches the panel through the
// connector on that input. Here input 0 leads to m_panel, and there is no input 1.
class ViewEventTest : public ::testing::Test
{
protected:
    ViewEventTest()
    {
        m_panel.isPanel = true;
        m_panel.panelArea = {5.0f, 6.0f, 10.0f, 20.0f};
        m_script.inputs = {&m_input};
    }

    FakeGraphSeam m_graph;
    FakeComponent m_panel{"panel"};
    FakeComponent m_script{"script"};
    FakeConnector m_input{&m_script, 0, 0, &m_panel};
};

TEST_F(ViewEventTest, SetViewSizeKeepsOrMovesThePosition)
{
    // Without a given position only the size is taken, so X and Y stay 5 and 6 while the area
    // becomes 30 by 40. With one, X and Y become 1 and 2 as well.
    struct Case
    {
        bool positionGiven;
        platform::RectF expected;
    } cases[] = {{false, {5.0f, 6.0f, 30.0f, 40.0f}}, {true, {1.0f, 2.0f, 30.0f, 40.0f}}};
    for (const Case& c : cases)
    {
        // The case before has changed the area and filled the log; both start afresh so that each
        // case is judged alone.
        m_panel.panelArea = {5.0f, 6.0f, 10.0f, 20.0f};
        m_graph.log.clear();
        CTimedEventSetViewSize event(0.0, AsGraph<CInst>(&m_script), 0, 2,
                                     {1.0f, 2.0f, 30.0f, 40.0f}, c.positionGiven);
        event.Execute();
        EXPECT_EQ(m_panel.panelArea.X, c.expected.X);
        EXPECT_EQ(m_panel.panelArea.Y, c.expected.Y);
        EXPECT_EQ(m_panel.panelArea.Width, c.expected.Width);
        EXPECT_EQ(m_panel.panelArea.Height, c.expected.Height);
        EXPECT_EQ(m_graph.log,
                  (std::vector<std::string>{"invalidate panel 2", "redraw parent of panel"}));
    }
}

// Four events that must change nothing: two whose input leads to a component that is no panel, one
// with a null component, and one with input 1, past the end of the script's single input.
TEST_F(ViewEventTest, ViewEventsIgnoreAnythingButAModulePanel)
{
    m_panel.isPanel = false;
    CTimedEventSetViewSize size(0.0, AsGraph<CInst>(&m_script), 0, 0, {1, 2, 3, 4}, true);
    size.Execute();
    CTimedEventSetShowInParent show(0.0, AsGraph<CInst>(&m_script), 0, 0, 1);
    show.Execute();
    CTimedEventSetViewSize noComponent(0.0, nullptr, 0, 0, {1, 2, 3, 4}, true);
    noComponent.Execute();
    CTimedEventSetViewSize noInput(0.0, AsGraph<CInst>(&m_script), 1, 0, {1, 2, 3, 4}, true);
    noInput.Execute();
    EXPECT_EQ(m_panel.panelArea.X, 5.0f);
    EXPECT_EQ(m_panel.showInParent, 0);
    EXPECT_TRUE(m_graph.log.empty());
}

TEST_F(ViewEventTest, SetShowInParentSetsTheFlagAndRedraws)
{
    CTimedEventSetShowInParent event(0.0, AsGraph<CInst>(&m_script), 0, 1, 1);
    event.Execute();
    EXPECT_EQ(m_panel.showInParent, 1);
    EXPECT_EQ(m_graph.log,
              (std::vector<std::string>{"invalidate panel 1", "redraw parent of panel"}));
}

TEST(MessageBoxTimedEvent, GoesThroughThePlatformMessageBox)
{
    // Takes out boxes recorded by earlier tests, so that the size of 1 below counts this event's
    // box alone.
    platform::TakeRecordedMessageBoxes();
    FakeScriptComponent script;
    CTimedEventMessageBox event;
    event.m_text = "Save?";
    event.m_caption = "Script";
    event.m_style = platform::kMbYesNo;
    event.m_replyValue = 77;
    event.m_scriptComponent = &script;
    event.Execute();
    auto shown = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Save?");
    EXPECT_EQ(shown[0].caption, "Script");
    // The script gets the answer as a word, not as a button number, together with the reply value
    // 77 that the event was given.
    EXPECT_EQ(script.answers, (std::vector<std::string>{"yes"}));
    EXPECT_EQ(script.lastReply, 77u);
}

// Without a component to receive the answer the box is not even shown.
TEST(MessageBoxTimedEvent, WithoutAComponentDoesNothing)
{
    platform::TakeRecordedMessageBoxes();
    CTimedEventMessageBox event;
    event.m_text = "x";
    event.Execute();
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
}

TEST(MessageBoxTimedEvent, AnswerWords)
{
    // The index is the button number, from 1 for ok to 7 for no. The numbers 0 and 8 lie just
    // outside that range and give an empty word.
    const char* words[] = {"", "ok", "cancel", "abort", "retry", "ignore", "yes", "no", ""};
    for (int answer = 0; answer <= 8; ++answer)
        EXPECT_EQ(GetScriptMessageBoxAnswer(answer), words[answer]) << answer;
}

TEST(ShowCursorTimedEvent, RequestsAreNotPaired)
{
    // Requests add up, as with ShowCursor of Windows. From 0, two hides lead to -2, the first show
    // to -1 and only the second back to 0, so one show does not undo two hides.
    platform::ResetCursorDisplayCount();
    CTimedEventShowCursor hide(0.0, 0);
    hide.Execute();
    hide.Execute();
    CTimedEventShowCursor show(0.0, 1);
    show.Execute();
    EXPECT_EQ(platform::GetCursorDisplayCount(), -1);
    show.Execute();
    EXPECT_EQ(platform::GetCursorDisplayCount(), 0);
    platform::ResetCursorDisplayCount();
}

TEST(DropListTimedEvent, ReachesTheScriptComponent)
{
    FakeScriptComponent script;
    CTimedEventCreateDropList event;
    EXPECT_EQ(event.m_selectedIndex, -1);
    // No component is set yet, so this call leaves no trace: the list at the end holds only the
    // entry of the second Execute.
    event.Execute();
    event.m_scriptComponent = &script;
    event.m_viewInputIndex = 2;
    event.m_items = "a,-----,b";
    event.m_greyedItems = {2};
    event.Execute();
    EXPECT_EQ(script.dropLists, (std::vector<std::string>{"2:a,-----,b:-1:1"}));
}

TEST(EditTimedEvent, GivesUpItsFontAfterExecuting)
{
    FakeScriptComponent script;
    CTimedEventCreateEdit event;
    EXPECT_EQ(event.m_textColour, 0xFF000000u);
    EXPECT_EQ(event.m_backgroundColour, 0xFF000000u);
    event.m_text = "abc";
    event.m_font = std::make_unique<ScriptEditFont>(ScriptEditFont{"Tahoma", 8.0f, 0});
    // The event gives up its font even with no component to hand it to. The second Execute
    // therefore has none left, and the script is given Arial instead of Tahoma.
    event.Execute();
    EXPECT_EQ(event.m_font, nullptr);
    event.m_scriptComponent = &script;
    event.Execute();
    EXPECT_EQ(script.edits, (std::vector<std::string>{"abc:Arial"}));
}

TEST(RefreshEditorTimedEvent, RefreshesOnlyAScriptComponent)
{
    FakeGraphSeam graph;
    FakeScriptComponent script;
    // Both components have the same script behind them and differ in their type id, so a single
    // refresh shows that the type decides, not the mere presence of a script.
    FakeComponent component("script", nullptr, kTypeIdRubyEdit, &script);
    FakeComponent other("other", nullptr, 5, &script);
    CTimedEventRefreshRubyEditor(AsGraph<CInst>(&component)).Execute();
    CTimedEventRefreshRubyEditor(AsGraph<CInst>(&other)).Execute();
    CTimedEventRefreshRubyEditor(nullptr).Execute();
    EXPECT_EQ(script.refreshes, 1);
}

} // namespace
