/*
 * Drives the mouse components by handing events straight to them, with a ParentView in place of a
 * real view. Areas pass an event on according to its position, and components behind them claim
 * it, ignore it or react through their outputs; the claim travels back in the same event object.
 * Capture requests run the other way, from a component through its links to the view, marking the
 * link and registering with the synth on the way. From then on captured events reach that
 * component wherever the pointer is, until the capture ends. Tests therefore link host, area and
 * component before sending anything.
 */
#include "FrontPanelBench.h"

#include "graph/Link.h"
#include "primitives/gui/InstMouseArea.h"
#include "primitives/gui/InstMouseButton.h"
#include "primitives/gui/InstMouseCapture.h"
#include "primitives/gui/InstMouseDrag.h"
#include "primitives/gui/InstMouseDropFiles.h"
#include "support/ManualGuiLoop.h"
#include "support/TempFolder.h"

#include <filesystem>

namespace mouse_components_test
{

// Records the kinds and points of the events that reach it; may claim them.
class EventSink : public CInst
{
public:
    // A single mouse input and no output, so events end here.
    explicit EventSink(CInstCustom* parent) : CInst(0, parent, {0, 0})
    {
        m_inputs.push_back(new CConnectorIn(this, 0, -1, 1));
        m_inputs.back()->SetType(kCtMouse);
    }
    // Recorded before the claim is set. The event is passed by reference, so the sender sees the
    // claim.
    void L2R_Mouse(int32_t, CMouseEventInfo& event, int) override
    {
        kinds.push_back(event.m_kind);
        points.push_back(event.m_point);
        if (claims)
            event.m_claimed = true;
    }
    std::vector<int32_t> kinds;
    std::vector<platform::PointF> points;
    // Off by default, so the sink only listens unless a test asks for more.
    bool claims = false;
};

// Builds chains of view, area and component, and sends events into any point of them.
class MouseComponents : protected ManualWindowLayer, public FrontPanelBench
{
protected:
    // A rectangle area on a view host.
    CInst* RectArea(ParentView* host, platform::RectF area)
    {
        // Input 0 takes the mouse link from the view and input 1 the rectangle.
        CInst* component = Make(CInstMouseRectArea::kTypeId);
        schematic.Link(host, 0, component, 0);
        Feed(component, 1, A(area.X, area.Y, area.Width, area.Height));
        return component;
    }
    // Creates a component, links it to the area's output and remembers the link. The cast is
    // unchecked, so the type id has to belong to T.
    template <typename T = CInst> T* Behind(CInst* area, int typeId)
    {
        CInst* component = Make(typeId);
        links.push_back(schematic.Link(area, 0, component, 0));
        return static_cast<T*>(component);
    }
    // This link is not added to the list, so the last entry there remains that of the component
    // under test.
    EventSink* SinkBehind(CInst* component)
    {
        auto* sink = new EventSink(schematic.root);
        schematic.root->m_content->AddComponent(sink);
        schematic.Link(component, 0, sink, 0);
        return sink;
    }
    // An event sent into the area as a view sends it; whether it came back claimed.
    static CMouseEventInfo Send(CInst* component, int32_t kind, float x, float y)
    {
        // Returned by value after the call, so callers can read both the claimed and the handled
        // flag.
        CMouseEventInfo event = Event(kind, x, y);
        component->L2R_Mouse(component->NewPassId(), event, 0);
        return event;
    }

    // Created only by the tests that need a view; it stays null in the others.
    ParentView* host = nullptr;
    // The links made by Behind, kept so that tests can look at their capture marks.
    std::vector<CLink*> links;
};

// The rectangle spans 1 to 5 across and 1 to 3 down. For events the left and top edges belong to
// it and the right and bottom ones do not, while the position question includes all four. So (5,
// 2) presses nothing but is still answered, and (5.01, 2) is neither.
TEST_F(MouseComponents, RectangleAreaEdgesForEventsAndForThePositionQuestion)
{
    host = new ParentView(schematic.root);
    schematic.root->m_content->AddComponent(host);
    CInst* area = RectArea(host, {1, 1, 4, 2});
    CInst* button = Behind(area, 634);
    struct Case
    {
        platform::PointF point;
        bool pressed;
        bool answered;
    };
    const Case cases[] = {
        {{1, 1}, true, true},  {{4.99f, 2.99f}, true, true}, {{5, 2}, false, true},
        {{3, 3}, false, true}, {{0.99f, 2}, false, false},   {{5.01f, 2}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.X << ", " << c.point.Y);
        // A new watcher in each round starts empty and so counts only this round's press.
        RecordingInst* watcher = Watch(button);
        const CMouseEventInfo event = Send(area, kMouseLeftDown, c.point.X, c.point.Y);
        EXPECT_EQ(!watcher->triggers.empty(), c.pressed);
        EXPECT_EQ(event.m_claimed, c.pressed);
        // The button's claim comes back from the area as handled too, which is what stops further
        // relaying.
        EXPECT_EQ(event.m_handled, c.pressed);
        CMouseTarget* answer = area->L2R_GetMousePositionInfo(area->NewPassId(), c.point, 0);
        EXPECT_EQ(answer != nullptr, c.answered);
        if (answer != nullptr)
        {
            // An area with nothing behind it that chooses a cursor still answers, with code 0.
            EXPECT_EQ(answer->m_code, 0);
        }
        if (c.pressed)
        {
            EXPECT_EQ(button->R2L_GetPoint(0, 0), c.point);
        }
    }
}

// The areas share the square from 5 to 10. At (7, 7) the one linked last takes the press and the
// first never sees it; (2, 2) lies only in the first.
TEST_F(MouseComponents, OverlappingAreasTheLastLinkedFirst)
{
    host = new ParentView(schematic.root);
    schematic.root->m_content->AddComponent(host);
    CInst* first = RectArea(host, {0, 0, 10, 10});
    CInst* second = RectArea(host, {5, 5, 10, 10});
    RecordingInst* firstButton = Watch(Behind(first, 634));
    RecordingInst* secondButton = Watch(Behind(second, 634));
    // The host relays as an output does: last link first, stopping once handled.
    CMouseEventInfo event = Event(kMouseLeftDown, 7, 7);
    host->GetOutput(0)->L2R_Mouse(host->NewPassId(), event);
    EXPECT_TRUE(firstButton->triggers.empty());
    EXPECT_EQ(secondButton->triggers.size(), 1u);
    // A new event is needed, as the old one still carries the flags from the first press.
    event = Event(kMouseLeftDown, 2, 2);
    host->GetOutput(0)->L2R_Mouse(host->NewPassId(), event);
    EXPECT_EQ(firstButton->triggers.size(), 1u);
}

// In the triangle only points with x + y up to 10 are inside, so (8, 8) is out although its
// bounding box holds it. Two points enclose nothing, even for a point on their line.
TEST_F(MouseComponents, PolygonAreas)
{
    host = new ParentView(schematic.root);
    schematic.root->m_content->AddComponent(host);
    struct Case
    {
        CInst::PointArray polygon;
        platform::PointF point;
        bool inside;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {5, 5}, true},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {11, 5}, false},
        {{{0, 0}, {10, 0}, {0, 10}}, {8, 8}, false},
        {{{0, 0}, {10, 10}}, {5, 5}, false},
    };
    for (const Case& c : cases)
    {
        CInst* area = Make(CInstMousePolygonArea::kTypeId);
        schematic.Link(host, 0, area, 0);
        Feed(area, 1, PA(c.polygon));
        // Type 637 reacts to a right press, the kind sent below.
        RecordingInst* watcher = Watch(Behind(area, 637));
        Send(area, kMouseRightDown, c.point.X, c.point.Y);
        EXPECT_EQ(watcher->triggers.size(), c.inside ? 1u : 0u);
        EXPECT_EQ(area->L2R_GetMousePositionInfo(area->NewPassId(), c.point, 0) != nullptr,
                  c.inside);
    }
}

// The first six kinds are listed in the order of the type ids 634 to 639, so the id less 634 is
// the index of the kind expected. The last two kinds must be claimed by none of the buttons.
TEST_F(MouseComponents, ButtonsReactToTheirOwnKind)
{
    const int32_t kinds[] = {kMouseLeftDown,  kMouseLeftUp,      kMouseLeftDoubleClick,
                             kMouseRightDown, kMouseRightUp,     kMouseRightDoubleClick,
                             kMouseMove,      kMouseCaptureEnded};
    for (int typeId = 634; typeId <= 639; ++typeId)
    {
        CInst* button = Make(typeId);
        RecordingInst* watcher = Watch(button);
        std::vector<int32_t> claimedKinds;
        for (int32_t kind : kinds)
        {
            CMouseEventInfo event = Event(kind, 1, 2);
            button->L2R_Mouse(button->NewPassId(), event, 0);
            if (event.m_claimed)
                claimedKinds.push_back(kind);
        }
        EXPECT_EQ(claimedKinds, std::vector<int32_t>{kinds[typeId - 634]}) << typeId;
        EXPECT_EQ(watcher->triggers.size(), 1u);
        EXPECT_EQ(button->R2L_GetPoint(0, 0), (platform::PointF{1, 2}));
        // Output 1 carries no point and answers the default one.
        EXPECT_EQ(button->R2L_GetPoint(0, 1), (platform::PointF{}));
    }
}

TEST_F(MouseComponents, CapturedMovesAndReleasesPassEverywhereAndFeedHoverFollowers)
{
    host = new ParentView(schematic.root);
    schematic.root->m_content->AddComponent(host);
    // One unit square, so every event at (50, 50) is outside and passes for its kind and capture
    // state alone.
    CInst* area = RectArea(host, {0, 0, 1, 1});
    EventSink* sink = SinkBehind(area);
    // Captured kinds pass only a link that holds the capture; the hover copy passes.
    Send(area, kMouseCapturedMove, 50, 50);
    // Before any capture only a copy turned into a plain move gets through.
    EXPECT_EQ(sink->kinds, std::vector<int32_t>{kMouseMove});
    // The sink asks for the capture through its input; the request passes the area and reaches the
    // host.
    sink->GetInput(0)->R2L_SetView(sink->NewPassId());
    EXPECT_EQ(host->setViews.size(), 1u);
    sink->kinds.clear();
    Send(area, kMouseCapturedMove, 50, 50);
    Send(area, kMouseCaptureEnded, 50, 50);
    Send(area, kMouseMove, 50, 50);
    Send(area, kMouseRightDown, 50, 50);
    // The captured move now arrives as itself followed by its plain copy, then the end of the
    // capture and the plain move. The right press is missing, as a press has to lie inside the
    // area.
    EXPECT_EQ(sink->kinds, (std::vector<int32_t>{kMouseCapturedMove, kMouseMove, kMouseCaptureEnded,
                                                 kMouseMove}));
    // A claim made behind the area does not mark a plain move as handled, so it can go on to
    // others. A move that is already claimed when it comes in is marked.
    sink->claims = true;
    EXPECT_FALSE(Send(area, kMouseMove, 50, 50).m_handled);
    CMouseEventInfo claimed = Event(kMouseMove, 50, 50);
    claimed.m_claimed = true;
    area->L2R_Mouse(area->NewPassId(), claimed, 0);
    EXPECT_TRUE(claimed.m_handled);
}

// Outputs 0, 1 and 2 give the start, current and end points and output 3 whether a drag is on. The
// press claims the event and takes the capture; the captured end gives it back.
TEST_F(MouseComponents, DragTakesTheCaptureAndFollowsCapturedEvents)
{
    host = new ParentView(schematic.root);
    schematic.root->m_content->AddComponent(host);
    CInst* area = RectArea(host, {0, 0, 10, 10});
    auto* drag = Behind<CInstMouseDrag>(area, CInstMouseDrag::kTypeId);
    // The spaces around the cursor name are ignored; the name gives code 14 below, and only while
    // dragging.
    Feed(drag, 1, S(" hidden "));
    RecordingInst* watcher = Watch(drag);
    EXPECT_EQ(drag->L2R_GetMousePositionInfo(drag->NewPassId(), {1, 1}, 0), nullptr);

    EXPECT_TRUE(Send(area, kMouseLeftDown, 1, 2).m_claimed);
    EXPECT_TRUE(drag->m_dragging);
    // The press sets start and current point together and then raises the dragging output.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 3}));
    ASSERT_EQ(host->setViews.size(), 1u);
    // The mark on the link between area and drag is what lets captured events through outside the
    // rectangle.
    EXPECT_TRUE(links.back()->m_capture);
    EXPECT_EQ(schematic.synth.m_mouseCaptures, std::vector<CInst*>{drag});
    EXPECT_EQ(schematic.synth.m_capturingComponent, drag);
    ASSERT_NE(drag->L2R_GetMousePositionInfo(drag->NewPassId(), {1, 1}, 0), nullptr);
    EXPECT_EQ(drag->L2R_GetMousePositionInfo(drag->NewPassId(), {1, 1}, 0)->m_code, 14);

    // A second press while dragging is ignored; captured moves far outside still arrive.
    EXPECT_FALSE(Send(drag, kMouseLeftDown, 3, 3).m_claimed);
    // Far outside the 10 by 10 area, so it arrives only because of the capture.
    Send(area, kMouseCapturedMove, 30, 40);
    EXPECT_EQ(drag->R2L_GetPoint(0, 1), (platform::PointF{30, 40}));
    Send(area, kMouseCaptureEnded, 31, 41);
    EXPECT_FALSE(drag->m_dragging);
    EXPECT_EQ(drag->R2L_GetPoint(0, 0), (platform::PointF{1, 2}));
    EXPECT_EQ(drag->R2L_GetPoint(0, 2), (platform::PointF{31, 41}));
    // Press, move and release in one list: 0, 1, 3, then 1, then 2, 3. The end point fires before
    // the dragging output falls.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 3, 1, 2, 3}));
    // The release undoes every trace of the capture: the view's, the link's mark and both of the
    // synth's entries.
    EXPECT_EQ(host->clearViews, 1);
    EXPECT_FALSE(links.back()->m_capture);
    EXPECT_TRUE(schematic.synth.m_mouseCaptures.empty());
    EXPECT_EQ(schematic.synth.m_capturingComponent, nullptr);
    EXPECT_FALSE(drag->R2L_GetBoolean(0, 3));
    // A move while not dragging is not taken.
    EXPECT_FALSE(Send(drag, kMouseCapturedMove, 3, 3).m_claimed);
}

// The synth can drop all captures on its own. That clears the link marks and tells the view, but
// the component is not told, so its dragging flag stays set.
TEST_F(MouseComponents, EngineReleaseClearsCaptureMarksButNotTheDrag)
{
    host = new ParentView(schematic.root);
    schematic.root->m_content->AddComponent(host);
    CInst* area = RectArea(host, {0, 0, 10, 10});
    auto* drag = Behind<CInstMouseDrag>(area, CInstMouseDrag::kTypeId);
    Send(area, kMouseLeftDown, 1, 1);
    ASSERT_TRUE(links.back()->m_capture);
    ASSERT_EQ(schematic.synth.m_capturingComponent, drag);
    schematic.synth.ReleaseMouseCaptures();
    EXPECT_FALSE(links.back()->m_capture);
    EXPECT_EQ(schematic.synth.m_capturingComponent, nullptr);
    EXPECT_EQ(host->clearViews, 1);
    EXPECT_TRUE(drag->m_dragging);
}

// The position is taken at the press. With input 2 true the release returns the cursor there, to
// (100, 100); otherwise it stays where it was moved.
TEST_F(MouseComponents, DragPutsTheCursorBackWhenAsked)
{
    platform::WindowSystem& windows = platform::WindowSystem::Get();
    for (const bool restore : {false, true})
    {
        auto* drag = static_cast<CInstMouseDrag*>(Make(CInstMouseDrag::kTypeId));
        Feed(drag, 2, B(restore));
        windows.SetCursorPos({100, 100});
        Send(drag, kMouseLeftDown, 0, 0);
        windows.SetCursorPos({300, 200});
        Send(drag, kMouseCaptureEnded, 0, 0);
        const platform::WindowPoint expected =
            restore ? platform::WindowPoint{100, 100} : platform::WindowPoint{300, 200};
        EXPECT_EQ(windows.GetCursorPos(), expected);
    }
}

// With no gain linked, a distance of 1 adds 0.05, so 10 units take 0.5 to 1. Each axis is kept
// within 0 to 1. A distance of -4 from the start value gives 0.5 - 0.2 = 0.3 on both axes.
TEST_F(MouseComponents, DragAccumulatorAddsGainTimesDistance)
{
    auto* accu = static_cast<CInstMouseDragAccu*>(Make(CInstMouseDragAccu::kTypeId));
    RecordingInst* watcher = Watch(accu);
    // Set directly to give the press a known start value in the middle of the range.
    accu->m_value = {0.5f, 0.5f};
    Send(accu, kMouseLeftDown, 0, 0);
    EXPECT_EQ(accu->R2L_GetPoint(0, 0), (platform::PointF{0.5f, 0.5f}));
    Send(accu, kMouseCapturedMove, 10, 0);
    EXPECT_EQ(accu->R2L_GetPoint(0, 1), (platform::PointF{1, 0.5f}));
    Send(accu, kMouseCapturedMove, -10, 0);
    EXPECT_EQ(accu->R2L_GetPoint(0, 1), (platform::PointF{0, 0.5f}));
    Send(accu, kMouseCapturedMove, -4, -4);
    EXPECT_NEAR(accu->R2L_GetPoint(0, 1).X, 0.3f, 1e-6);
    EXPECT_NEAR(accu->R2L_GetPoint(0, 1).Y, 0.3f, 1e-6);
    Send(accu, kMouseCaptureEnded, 0, 0);
    EXPECT_EQ(accu->R2L_GetPoint(0, 2), accu->R2L_GetPoint(0, 1));
    // Every move fires the current value once; press and release fire the same outputs as a plain
    // drag.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 3, 1, 1, 1, 2, 3}));
}

// At gain 0.1 a distance of 2 gives 0.2, and the zero gain holds Y at 0 despite its distance of 5.
TEST_F(MouseComponents, DragAccumulatorGainChangesKeepTheValue)
{
    auto* accu = static_cast<CInstMouseDragAccu*>(Make(CInstMouseDragAccu::kTypeId));
    ValueSource* gain = Feed(accu, 3, P(0.1f, 0));
    Send(accu, kMouseLeftDown, 0, 0);
    Send(accu, kMouseCapturedMove, 2, 5);
    EXPECT_NEAR(accu->m_value.X, 0.2f, 1e-6);
    EXPECT_EQ(accu->m_value.Y, 0);
    // Changed at the source without a trigger; the drag picks it up at the next move.
    gain->value.p = {0.01f, 0.01f};
    Send(accu, kMouseCapturedMove, 4, 5);
    // The value at the change is the new reference: no jump.
    EXPECT_NEAR(accu->m_value.X, 0.2f, 1e-6);
    // Measured from (4, 5), where the new gain was met: 10 units at 0.01 add 0.1 to each axis.
    Send(accu, kMouseCapturedMove, 14, 15);
    EXPECT_NEAR(accu->m_value.X, 0.3f, 1e-6);
    EXPECT_NEAR(accu->m_value.Y, 0.1f, 1e-6);
}

// With the cursor hidden a drag can go on past the screen edge, because the cursor is put back to
// where the press found it. Position 1917 is near enough to the edge for that, 1914 is not.
TEST_F(MouseComponents, DragAccumulatorPutsAHiddenCursorBackAtTheScreenEdge)
{
    platform::WindowSystem& windows = platform::WindowSystem::Get();
    auto* accu = static_cast<CInstMouseDragAccu*>(Make(CInstMouseDragAccu::kTypeId));
    Feed(accu, 1, S("none"));
    windows.SetCursorPos({500, 500});
    Send(accu, kMouseLeftDown, 0, 0);
    windows.SetCursorPos({1917, 500});
    Send(accu, kMouseCapturedMove, 1, 0);
    EXPECT_EQ(windows.GetCursorPos(), (platform::WindowPoint{500, 500}));
    windows.SetCursorPos({1914, 500});
    // The cursor is left alone here, so it is moved back only at the edge and not on every move.
    Send(accu, kMouseCapturedMove, 1, 0);
    EXPECT_EQ(windows.GetCursorPos(), (platform::WindowPoint{1914, 500}));
}

TEST_F(MouseComponents, DragAccumulatorValueInputAndSavedValue)
{
    auto* accu = static_cast<CInstMouseDragAccu*>(Make(CInstMouseDragAccu::kTypeId));
    // Both numbers are out of range and are brought to the nearest limit, 1 and 0.
    Feed(accu, 4, P(1.7f, -3));
    RecordingInst* watcher = Watch(accu);
    accu->L2R_TriggerId(accu->NewPassId(), 4);
    EXPECT_EQ(accu->m_value, (platform::PointF{1, 0}));
    // Taking a value from the input is silent.
    EXPECT_TRUE(watcher->triggers.empty());
    accu->m_value = {0.25f, 0.75f};
    // A trigger on the gain input must not reread the value input, which would overwrite what the
    // user has dragged.
    accu->L2R_TriggerId(accu->NewPassId(), 3);
    EXPECT_EQ(accu->m_value, (platform::PointF{0.25f, 0.75f}));

    const std::vector<uint8_t> bytes = SaveData(accu);
    // Two floats of four bytes each: only the value is stored.
    EXPECT_EQ(bytes.size(), 8u);
    auto* loaded = static_cast<CInstMouseDragAccu*>(Make(CInstMouseDragAccu::kTypeId));
    LoadData(loaded, bytes, 200);
    EXPECT_EQ(loaded->m_value, (platform::PointF{0.25f, 0.75f}));
}

// Plain and captured wheel events are treated alike. One output answers both as a float and as an
// integer.
TEST_F(MouseComponents, WheelNotchesAsFloatAndInteger)
{
    CInst* wheel = Make(CInstMouseWheel::kTypeId);
    RecordingInst* watcher = Watch(wheel);
    for (const int32_t kind : {kMouseWheel, kMouseCapturedWheel})
    {
        CMouseEventInfo event = Event(kind, 0, 0);
        event.m_wheel = -240 / 120.0f;
        wheel->L2R_Mouse(wheel->NewPassId(), event, 0);
        EXPECT_TRUE(event.m_claimed);
    }
    EXPECT_EQ(wheel->R2L_GetFloat(0, 0), -2.0f);
    EXPECT_EQ(wheel->R2L_GetInt(0, 0), -2);
    CMouseEventInfo half = Event(kMouseWheel, 0, 0);
    half.m_wheel = -1.5f;
    wheel->L2R_Mouse(wheel->NewPassId(), half, 0);
    // The fraction is cut towards zero, so -1.5 gives -1 and not -2.
    EXPECT_EQ(wheel->R2L_GetInt(0, 0), -1);
    EXPECT_FALSE(Send(wheel, kMouseMove, 0, 0).m_claimed);
    // Three wheel events, three triggers; the plain move adds none.
    EXPECT_EQ(watcher->triggers.size(), 3u);
    EXPECT_EQ(wheel->GetName(), "Mouse Wheel");
    EXPECT_FALSE(wheel->GetHelpText().empty());
}

// The cursor input takes a name, with case and surrounding spaces ignored, or a number used as the
// code itself. An unknown or empty name gives 0 and still yields an answer, so the hint is not
// lost.
TEST_F(MouseComponents, MouseInfoAnswersCursorAndHint)
{
    struct Case
    {
        const char* cursor;
        int32_t code;
    };
    for (const Case& c :
         {Case{"no such cursor", 0}, Case{"", 0}, Case{" Hidden ", 14}, Case{"7", 7}})
    {
        CInst* info = Make(CInstMouseInfo::kTypeId);
        Feed(info, 1, S(c.cursor));
        // The literal holds a backslash and an n as two characters; the component turns them into
        // a line break.
        Feed(info, 2, S("first\\nsecond"));
        CMouseTarget* target = info->L2R_GetMousePositionInfo(info->NewPassId(), {0, 0}, 0);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->m_code, c.code) << c.cursor;
        EXPECT_EQ(target->m_text, "first\nsecond");
        // It only informs: a press goes on to whatever lies behind or below.
        EXPECT_FALSE(Send(info, kMouseLeftDown, 0, 0).m_claimed);
    }
}

// Plain and captured moves are both noted. The press at (5, 6) is not, so the last point stays (3,
// 4) with two triggers.
TEST_F(MouseComponents, ViewMouseMoveSeesMovesWithoutClaimingThem)
{
    CInst* move = Make(CInstViewMouseMove::kTypeId);
    RecordingInst* watcher = Watch(move);
    EXPECT_FALSE(Send(move, kMouseMove, 1, 2).m_claimed);
    EXPECT_FALSE(Send(move, kMouseCapturedMove, 3, 4).m_claimed);
    Send(move, kMouseLeftDown, 5, 6);
    EXPECT_EQ(move->R2L_GetPoint(0, 0), (platform::PointF{3, 4}));
    EXPECT_EQ(watcher->triggers.size(), 2u);
}

// Input 1 takes the capture and input 2 gives it back. While it holds, a captured move goes on as
// a plain move and the captured end as a left release, so components behind need not know about
// captures.
TEST_F(MouseComponents, CaptureComponentTurnsCapturedEventsIntoPlainOnes)
{
    host = new ParentView(schematic.root);
    schematic.root->m_content->AddComponent(host);
    CInst* area = RectArea(host, {0, 0, 10, 10});
    auto* capture = Behind<CInstMouseCapture>(area, CInstMouseCapture::kTypeId);
    EventSink* sink = SinkBehind(capture);
    Send(capture, kMouseCapturedMove, 1, 1);
    {
        // Triggered as the GUI thread, which owns the capture, triggers it.
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        capture->L2R_TriggerId(50, 1);
        // Input 2 in the same pass as input 1 is ignored, which is why the capture still holds
        // below. The later trigger on input 2, in a pass of its own, releases it.
        capture->L2R_TriggerId(50, 2);
    }
    EXPECT_TRUE(capture->m_capturing);
    EXPECT_EQ(host->setViews.size(), 1u);
    EXPECT_EQ(schematic.synth.m_mouseCaptures, std::vector<CInst*>{capture});
    EXPECT_EQ(schematic.synth.m_capturingComponent, capture);
    Send(capture, kMouseCapturedMove, 1, 1);
    Send(capture, kMouseCaptureEnded, 1, 1);
    // A kind that has nothing to do with captures passes unchanged.
    Send(capture, kMouseRightDown, 1, 1);
    // The captured move sent before the capture found no capturing link.
    EXPECT_EQ(sink->kinds, (std::vector<int32_t>{kMouseMove, kMouseLeftUp, kMouseRightDown}));
    // Capture requests from behind go no further.
    capture->R2L_SetView(capture->NewPassId(), nullptr, 0);
    EXPECT_EQ(host->setViews.size(), 1u);
    TriggerAsGuiThread(capture, 2);
    EXPECT_FALSE(capture->m_capturing);
    EXPECT_EQ(host->clearViews, 1);
    EXPECT_TRUE(schematic.synth.m_mouseCaptures.empty());
    EXPECT_EQ(schematic.synth.m_capturingComponent, nullptr);
}

// Types are compared without case, and decoration such as "*.", spaces or angle brackets is
// ignored. A blank list accepts every file, with or without an extension. Folders depend on their
// own flag and not on the types. The order of the input is kept, and a count of 0 still keeps one
// file.
TEST(DroppedFiles, FilterByTypesFoldersAndCount)
{
    TempFolder temp;
    const std::string folder = temp / "folder";
    // Created for real, so it can be recognised as a folder; the other paths need not exist.
    std::filesystem::create_directory(folder);
    const std::vector<std::string> paths = {"/x/a.WAV", "/x/b.txt", folder, "/x/c.mp3", "/x/noext"};
    struct Case
    {
        const char* types;
        bool folders;
        int32_t count;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"*.wav, txt", false, 0, {"/x/a.WAV"}},
        {"*.wav, txt", false, 5, {"/x/a.WAV", "/x/b.txt"}},
        {"*.wav, txt", true, 5, {"/x/a.WAV", "/x/b.txt", folder}},
        {"", false, 10, {"/x/a.WAV", "/x/b.txt", "/x/c.mp3", "/x/noext"}},
        {"  ", true, 10, {"/x/a.WAV", "/x/b.txt", folder, "/x/c.mp3", "/x/noext"}},
        {"<MP3>", false, 10, {"/x/c.mp3"}},
        {"ogg", false, 10, {}},
        {"", false, 2, {"/x/a.WAV", "/x/b.txt"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterDroppedFiles(paths, c.types, c.folders, c.count), c.kept)
            << '"' << c.types << '"' << c.folders << c.count;
}

// Follows a drag through entering, moving, leaving and dropping. Outputs are 0 the files, 1 and 2
// the position, 3 whether accepted files are over the area, and 4 the drop.
TEST_F(MouseComponents, DropAreaKeepsOverUntilTheDrop)
{
    auto* drop = static_cast<CInstMouseDropFiles*>(Make(CInstMouseDropFiles::kTypeId));
    Feed(drop, 1, A(0, 0, 10, 10));
    Feed(drop, 2, S("wav"));
    RecordingInst* watcher = Watch(drop);
    auto send = [&](int32_t kind, float x, std::vector<std::string> files)
    {
        CMouseEventInfo event = Event(kind, x, 2);
        event.m_files = std::move(files);
        // Cleared before every event, so each check below sees that event's triggers only.
        watcher->triggers.clear();
        drop->L2R_Mouse(drop->NewPassId(), event, 0);
        return event.m_claimed;
    };
    // The short names follow how the component treats the kinds: kMouseDragEnter for each position
    // over the view, kMouseDragOver for leaving it.
    const int32_t over = kMouseDragEnter, left = kMouseDragOver, dropped = kMouseDrop;
    // No file passes the type filter, so the event is left for others and the area does not count
    // as entered.
    EXPECT_FALSE(send(over, 1, {"/x/b.txt"}));
    EXPECT_FALSE(drop->m_over);
    EXPECT_TRUE(send(over, 1, {"/x/a.wav"}));
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(drop->R2L_GetBoolean(0, 3));
    EXPECT_TRUE(send(over, 3, {"/x/a.wav"}));
    // Already over the area, so only the position fires; files and state are unchanged.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{1, 2}));
    EXPECT_EQ(drop->R2L_GetFloat(0, 1), 3);
    EXPECT_EQ(drop->R2L_GetFloat(0, 2), 2);
    // Outside the 10 unit area after having been inside: still claimed, because the component has
    // to report that the files left.
    EXPECT_TRUE(send(over, 30, {"/x/a.wav"}));
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{3});
    EXPECT_FALSE(drop->m_over);
    EXPECT_TRUE(send(over, 1, {"/x/a.wav"}));
    EXPECT_TRUE(send(left, 1, {"/x/a.wav"}));
    EXPECT_FALSE(drop->m_over);
    EXPECT_TRUE(send(over, 1, {"/x/a.wav"}));
    EXPECT_TRUE(send(dropped, 1, {"/x/d.wav", "/x/e.wav"}));
    // Files and position fire before the drop output, so whoever reacts to the drop reads the new
    // ones; the over state falls last.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2, 4, 3}));
    // The count input is not linked, so one file is kept of the two dropped.
    EXPECT_EQ(*drop->R2L_GetStringArray(0, 0), CInst::StringArray{"/x/d.wav"});
    EXPECT_FALSE(drop->m_over);
    EXPECT_FALSE(send(kMouseLeftDown, 1, {}));
}

} // namespace mouse_components_test
