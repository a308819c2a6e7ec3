/*
 * Checks how the engine turns redraw requests into drawing, and how batches, GUI jobs and mouse
 * captures behave around that. The fixture joins a CSynth to a window, a side panel and a graph
 * seam that write what they are asked to do into string lists, and a test compares those lists
 * with the calls it expects. Queued requests wait in m_moduleRedraws and m_areaRedraws until
 * FlushRedrawRequests maps them through the seam's placements to window calls; immediate requests
 * reach the window without a flush. Time comes from a manual clock, so timers fire when a test
 * advances it and pumps the GUI thread. Tests that need a mutex to be busy have another thread
 * hold it, and most lists are cleared between steps because the order and number of entries are
 * part of what is compared.
 */
#include "FakeGraphSeam.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/ViewportPanelWnd.h"
#include "engine/AudioEngineLock.h"
#include "engine/GuiJob.h"
#include "engine/Preferences.h"
#include "engine/RectOps.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "engine/VstPlugin.h"
#include "graph/RequestLock.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/WindowMessages.h"
#include "streams/AudioDevicePause.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Writes the four edges in the order left, top, right, bottom, so "17,37,23,45" is 6 pixels wide
// and 8 high.
std::string Text(const platform::WindowRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Replaces the window's drawing calls with entries in one list, so a test sees their order as well
// as their number. None of these overrides calls the base class, so a recorded redraw paints
// nothing.
class RecordingWindow : public CSchematicWnd
{
public:
    bool IsWindowVisible() const override { return visible; }
    // The flag shows as a suffix: "all item" with it, "all" without. Tests rely on the difference
    // to tell whether the flag survived a delay.
    void RedrawAll(bool itemFlag) override
    {
        calls.push_back(std::string("all") + (itemFlag ? " item" : ""));
    }
    void RedrawItem(CInst* component) override
    {
        calls.push_back("item " + AsFake(component)->name);
    }
    // The region is in window pixels, after zoom and scroll, so expected strings hold converted
    // numbers and not module coordinates.
    void RedrawItemClipped(CInst* component, const platform::WindowRect& region) override
    {
        calls.push_back("clip " + AsFake(component)->name + " " + Text(region));
    }
    void PaintItemNow(CInst* component, bool flag) override
    {
        calls.push_back("paint " + AsFake(component)->name + (flag ? " flag" : ""));
    }
    void TakeFocus() override { calls.push_back("focus"); }
    void SetCapture() override { calls.push_back("capture"); }

    bool visible = true;
    std::vector<std::string> calls;
};

// A side panel of the window's canvas that notes each repaint in the window's record.
class RecordingPanel : public CViewportPanelWnd
{
public:
    explicit RecordingPanel(RecordingWindow& window) : m_window(window) {}
    // Notes the repaint first and then runs the real painting, so the base class code is exercised
    // too. The entry goes into the window's list, which puts panel repaints in sequence with item
    // redraws.
    void PaintContent(platform::Graphics& graphics) override
    {
        m_window.calls.push_back("panels");
        CViewportPanelWnd::PaintContent(graphics);
    }

private:
    RecordingWindow& m_window;
};

// Modules and components are fake components; their placement in the window is kept here.
class RedrawSeam : public FakeGraphSeam
{
public:
    // Modules and components are both FakeComponent objects behind different pointer types, so the
    // cast keeps the address and the lookup in placements still finds it.
    CInst* AsInst(CInstCustom* module) override { return reinterpret_cast<CInst*>(module); }
    // Returns false and leaves result untouched for a component without an entry; that is how a
    // test puts a component outside the module shown.
    bool GetViewPlacement(CInst* component, CInstCustom*, ModuleViewPlacement& result) override
    {
        auto found = placements.find(reinterpret_cast<FakeComponent*>(component));
        if (found == placements.end())
            return false;
        result = found->second;
        return true;
    }
    void ClearView(CInst* component) override { log.push_back("clear " + AsFake(component)->name); }
    // A component built with an engine pointer has the root as its parent module, and one without
    // has none. The editor resize test uses this to tell a panel of the root from an inner one.
    CInstCustom* GetPanelParentModule(CInst* gui) override
    {
        return reinterpret_cast<CInstCustom*>(AsFake(gui)->engine ? &root : nullptr);
    }
    void UpdateModuleConnectors(CInstCustom* module) override
    {
        log.push_back("connectors " + reinterpret_cast<FakeComponent*>(module)->name);
    }
    // Records the pass id but ignores the pointer, which lets BatchChanges pass a made-up address.
    void RelinkPolyProcesses(CInstVoicesToPoly*, int32_t passId) override
    {
        log.push_back("relink poly " + std::to_string(passId));
    }
    void RelinkWireless(CInstWirelessOut*) override { log.push_back("relink wireless"); }
    void ReparseModuleComponents(CInstCustom* module) override
    {
        log.push_back("reparse " + reinterpret_cast<FakeComponent*>(module)->name);
    }
    void ReapplyPrograms(CInstPresetManager*) override { log.push_back("reapply"); }

    // Keyed by address, so a test has to enter its own local components before it expects them to
    // be drawn.
    std::map<FakeComponent*, ModuleViewPlacement> placements;
};

// Records the two calls that concern the plug-in's display and editor and ignores the rest, so
// that other traffic from the engine does not disturb the expected lists.
class DisplayRecordingPlugin : public IVstPlugin
{
public:
    void SendMidiToHost(const CMidiMessage&) override {}
    void SetLatency(int32_t) override {}
    void EditParameter(int32_t, bool) override {}
    void SetParameterAutomated(int32_t, float) override {}
    void UpdateDisplay() override { calls.push_back("update display"); }
    void ResizeEditor() override { calls.push_back("resize editor"); }
    std::vector<std::string> calls;
};

// The result is a handle and not a real module: the memory behind it is a FakeComponent, and the
// seam casts it back before reading the name.
CInstCustom* AsModule(FakeComponent& module)
{
    return reinterpret_cast<CInstCustom*>(&module);
}

CInst* AsComponent(FakeComponent& component)
{
    return reinterpret_cast<CInst*>(&component);
}

// Holds an engine with a visible window and one module placed in it. The side panels are switched
// off through the preferences, so a test that wants them in the record has to lower
// m_navigatorUpdates itself.
class RedrawRequests : public ::testing::Test
{
protected:
    RedrawRequests()
    {
        m_engine = std::make_unique<CSynth>(m_clock, std::make_unique<platform::ManualTimer>());
        // The link is set in both directions: the engine draws through the window, and the
        // window's timer drives the engine.
        m_engine->m_schematicWnd = &m_window;
        m_window.SetEngine(m_engine.get());
        EXPECT_TRUE(m_panel.Create("Bookmarks", platform::kWsVisible, {0, 0, 200, 60}, 0));
        m_window.GetCanvas().AttachBookmarkPanel(&m_panel);
        // Drops whatever creating and attaching the panel recorded, so each test starts from an
        // empty list.
        m_window.calls.clear();
        // A module point (x, y) lands on window pixel ((x + 10) * 2 - 5, (y + 20) * 2 - 7); the
        // module's origin is therefore at (15, 33).
        m_seam.placements[&m_module] = ModuleViewPlacement{{10, 20}, 2.0f, {5, 7}};
        m_seam.log.clear();
        // The preferences outlive the test, so the value found here is put back in the destructor.
        // At 2 a flush leaves the side panels alone.
        m_savedNavigatorUpdates = GetPreferences().m_navigatorUpdates;
        GetPreferences().m_navigatorUpdates = 2;
        // The pause counts are shared by the whole process; starting from zero lets the pause
        // tests compare them with exact numbers.
        ResetAudioDevicePauses();
    }
    ~RedrawRequests() override
    {
        // The timer's ticks flush the engine's requests, so it stops before the engine is taken
        // apart.
        m_window.StopGuiTimer();
        GetPreferences().m_navigatorUpdates = m_savedNavigatorUpdates;
        // In the editing run mode the window forgets its engine when it goes; here the engine
        // goes first.
        m_window.SetEngine(nullptr);
        // With the window pointer cleared, the engine is destroyed without a window to draw to.
        m_engine->m_schematicWnd = nullptr;
        m_engine.reset();
        ResetAudioDevicePauses();
        platform::ResetProcessState();
    }

    void Invalidate(const platform::RectF& rect, bool merge)
    {
        m_engine->InvalidateModuleRect(AsModule(m_module), rect, merge);
    }
    // Indexing adds an empty entry when the module has none, so a check that m_areaRedraws is
    // empty has to come before this call.
    size_t QueuedRects() { return m_engine->m_areaRedraws[AsModule(m_module)].size(); }

    // Members are built in this order and destroyed in reverse. The scope is built from the clock
    // and the panel keeps a reference to the window, so neither may move ahead of what it uses.
    RedrawSeam m_seam;
    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope{m_clock};
    RecordingWindow m_window;
    RecordingPanel m_panel{m_window};
    FakeComponent m_module{"module"};
    std::unique_ptr<CSynth> m_engine;
    int32_t m_savedNavigatorUpdates = 0;
};

// One request made after {0, 0, 10, 10} is queued, and the list expected from the two. RectF holds
// x, y, width and height, so {5, 5, 10, 10} ends at (15, 15) and its union with the first is {0,
// 0, 15, 15}.
struct MergeCase
{
    const char* name;
    platform::RectF second;
    bool merge;
    std::vector<platform::RectF> queued;
};

// Overlap means a shared area: a rectangle that starts at x = 10, where the first ends, stays
// separate. One that lies inside the first leaves it unchanged, and with merge false even
// overlapping rectangles are both kept.
TEST_F(RedrawRequests, RectanglesOfAModuleMergeOnlyWhenTheyOverlap)
{
    const platform::RectF first{0, 0, 10, 10};
    const MergeCase cases[] = {
        {"overlap merged", {5, 5, 10, 10}, true, {{0, 0, 15, 15}}},
        {"overlap kept apart", {5, 5, 10, 10}, false, {first, {5, 5, 10, 10}}},
        {"apart", {20, 0, 5, 5}, true, {first, {20, 0, 5, 5}}},
        {"touching edge", {10, 0, 5, 5}, true, {first, {10, 0, 5, 5}}},
        {"inside", {2, 2, 3, 3}, true, {first}},
    };
    for (const MergeCase& c : cases)
    {
        m_engine->m_areaRedraws.clear();
        Invalidate(first, true);
        Invalidate(c.second, c.merge);
        EXPECT_EQ(m_engine->m_areaRedraws[AsModule(m_module)], c.queued) << c.name;
    }
}

// The third rectangle spans x from 5 to 25 and meets both others. The first grows from 0..10 to
// 0..25 and the second from 20..30 to 5..30. The third gets no entry of its own, and the two grown
// rectangles stay separate although they now overlap.
TEST_F(RedrawRequests, OneMergeGrowsEveryOverlappedRectangle)
{
    Invalidate({0, 0, 10, 10}, true);
    Invalidate({20, 0, 10, 10}, true);
    Invalidate({5, 0, 20, 5}, true);
    EXPECT_EQ(m_engine->m_areaRedraws[AsModule(m_module)],
              (std::vector<platform::RectF>{{0, 0, 25, 10}, {5, 0, 25, 10}}));
}

// A zero width or a zero height is enough to make a rectangle empty, and a height of 1e-8 counts
// as zero. Other tests use {0, 0, 0, 0} as a short way to ask for the whole module.
TEST_F(RedrawRequests, EmptyRectangleQueuesTheWholeModule)
{
    const platform::RectF empties[] = {{3, 3, 0, 10}, {3, 3, 10, 0}, {3, 3, 10, 1e-8f}};
    for (const platform::RectF& rect : empties)
    {
        m_engine->m_moduleRedraws.clear();
        Invalidate(rect, true);
        EXPECT_EQ(m_engine->m_moduleRedraws.count(AsModule(m_module)), 1u);
        EXPECT_TRUE(m_engine->m_areaRedraws.empty());
    }
}

// Rectangles that keep coming while no flush takes them end in one redraw of the whole module.
TEST_F(RedrawRequests, PastTheirBoundAModulesRectanglesBecomeOneRedrawOfTheModule)
{
    // An open batch holds back a flush, so the queue can fill up to its bound.
    m_engine->m_batchNesting = 1;
    // The rectangles are half a unit wide and one unit apart, and merge is false, so each takes a
    // place of its own in the list.
    for (size_t i = 0; i < CSynth::kMostAreaRedraws; ++i)
        Invalidate({float(i), 0, 0.5f, 0.5f}, false);
    EXPECT_EQ(QueuedRects(), CSynth::kMostAreaRedraws);
    EXPECT_TRUE(m_engine->m_moduleRedraws.empty());
    // Going past the bound drops the list in favour of one whole redraw, and requests that follow
    // must not start a new list beside it.
    for (int i = 0; i < 3; ++i)
        Invalidate({0, 0, 0.5f, 0.5f}, false);
    EXPECT_EQ(m_engine->m_areaRedraws.count(AsModule(m_module)), 0u);
    EXPECT_EQ(m_engine->m_moduleRedraws.count(AsModule(m_module)), 1u);
    m_engine->m_batchNesting = 0;
    m_window.calls.clear();
    m_engine->FlushRedrawRequests();
    // One call shows that the dropped rectangles are not drawn in addition to the module.
    EXPECT_EQ(m_window.calls.size(), 1u);
}

// Each condition is lifted before the next is set, so each is tried alone. The requests are
// refused and not put off: nothing is queued once the window shows again or loading ends.
TEST_F(RedrawRequests, RequestsAreNotTakenWithoutVisibleWindowOrWhileLoading)
{
    m_window.visible = false;
    Invalidate({0, 0, 10, 10}, true);
    m_window.visible = true;
    m_engine->m_settings->m_loading = true;
    Invalidate({0, 0, 10, 10}, true);
    m_engine->m_settings->m_loading = false;
    m_engine->m_schematicWnd = nullptr;
    Invalidate({0, 0, 10, 10}, true);
    EXPECT_TRUE(m_engine->m_areaRedraws.empty());
}

// The request for the whole of "other" is made last but drawn first, since whole modules go before
// rectangles. The rectangles then keep the order in which they were asked.
TEST_F(RedrawRequests, FlushRedrawsModulesWholeThenRectanglesInWindowPixels)
{
    FakeComponent other{"other"};
    m_seam.placements[&other] = ModuleViewPlacement{{0, 0}, 1.0f, {0, 0}};
    Invalidate({1, 2, 3, 4}, false);
    // Lands on 16,33,18,35: left (0.5 + 10) * 2 - 5 = 16, top (0 + 20) * 2 - 7 = 33, right (0.5 +
    // 1 + 10) * 2 - 5 = 18, bottom (0 + 1 + 20) * 2 - 7 = 35.
    Invalidate({0.5f, 0, 1, 1}, false);
    m_engine->InvalidateModuleRect(AsModule(other), {}, false);
    m_engine->FlushRedrawRequests();
    // left = (1 + 10) * 2 - 5, top = (2 + 20) * 2 - 7, right = (1 + 3 + 10) * 2 - 5 + 0.9999...
    EXPECT_EQ(m_window.calls, (std::vector<std::string>{"item other", "clip module 17,37,23,45",
                                                        "clip module 16,33,18,35"}));
    EXPECT_TRUE(m_engine->m_areaRedraws.empty());
    EXPECT_TRUE(m_engine->m_moduleRedraws.empty());
}

// The seam has no placement for this module, so there are no pixels to convert its rectangle to
// and the window is not called.
TEST_F(RedrawRequests, ModuleOutsideTheShownSchematicIsPassedOver)
{
    FakeComponent stranger{"stranger"};
    m_engine->InvalidateModuleRect(AsModule(stranger), {0, 0, 4, 4}, false);
    m_engine->FlushRedrawRequests();
    EXPECT_TRUE(m_window.calls.empty());
}

// A batch count above zero, mouse modes 1 and 6, and the hold flag each stop the flush, while
// mouse mode 7 lets it through. A stopped flush keeps its requests, which is why the queue is
// compared as well as the window's calls.
TEST_F(RedrawRequests, FlushWaitsWhileABatchIsOpenOrTheWindowIsBusy)
{
    struct Case
    {
        int32_t batch;
        int32_t mouseMode;
        bool hold;
        bool flushed;
    };
    const Case cases[] = {{1, 0, false, false}, {0, 1, false, false}, {0, 6, false, false},
                          {0, 7, false, true},  {0, 0, true, false},  {0, 0, false, true}};
    for (const Case& c : cases)
    {
        m_window.calls.clear();
        m_engine->m_batchNesting = c.batch;
        m_window.m_mouseMode = c.mouseMode;
        m_window.m_hold = c.hold;
        Invalidate({0, 0, 0, 0}, false);
        m_engine->FlushRedrawRequests();
        EXPECT_EQ(m_engine->m_moduleRedraws.empty(), c.flushed)
            << c.batch << " " << c.mouseMode << " " << c.hold;
        EXPECT_EQ(m_window.calls.size(), c.flushed ? 1u : 0u);
        // Cases that were held back leave their request queued; it must not count in the next
        // case.
        m_engine->m_moduleRedraws.clear();
    }
    m_engine->m_batchNesting = 0;
}

// The GUI thread's flush runs every tick while a song plays: it leaves the audio mutex to the
// audio thread, so that a flush preempted on a busy machine keeps no block waiting.
TEST_F(RedrawRequests, FlushNeedsNoAudioMutex)
{
    Invalidate({0, 0, 0, 0}, false);
    {
        // The other thread holds the mutex until the scope ends, so a flush that waited for it
        // could not return here.
        OtherThreadLock busy(GetAudioEngineMutex());
        m_engine->FlushRedrawRequests();
    }
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"item module"});
}

// A paint that finds the audio mutex busy draws an earlier copy (nothing, at a first paint): the
// window is drawn again at the next flush, when the paint can take the value, and a paint that
// keeps meeting busy blocks redraws it once in kFlushesBetweenBusyPaintRedraws flushes, not at
// every tick.
TEST_F(RedrawRequests, APaintThatMetTheAudioMutexBusyHasTheWindowDrawnAgainAtAFlush)
{
    CPaintKept<int> kept;
    int value = 1;
    // Reads with m_redrawMutex held. The value comes from the lambda when the audio mutex is free,
    // and from the copy kept by the last successful read when it is busy.
    const auto paint = [&]
    {
        std::lock_guard drawing(m_engine->m_redrawMutex);
        return kept.Read(m_engine.get(), [&] { return value; });
    };
    EXPECT_EQ(paint(), 1);
    m_engine->FlushRedrawRequests();
    EXPECT_TRUE(m_window.calls.empty()) << "a paint that read the value asked a redraw";

    value = 2;
    {
        OtherThreadLock busy(GetAudioEngineMutex());
        // The value is already 2, but the busy mutex leaves the paint with the 1 it kept.
        EXPECT_EQ(paint(), 1);
    }
    m_engine->FlushRedrawRequests();
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"all item"});
    EXPECT_EQ(paint(), 2);

    m_window.calls.clear();
    int32_t flushes = 0;
    {
        OtherThreadLock busy(GetAudioEngineMutex());
        paint();
        // The limit of 100 ends the loop with a failed check if no redraw ever comes.
        while (m_window.calls.empty() && flushes < 100)
        {
            paint();
            m_engine->FlushRedrawRequests();
            ++flushes;
        }
    }
    // The wait is counted from the flush that last drew the window. If the constant were 5,
    // flushes 1 to 5 would draw nothing and the 6th would.
    EXPECT_EQ(flushes, CSynth::kFlushesBetweenBusyPaintRedraws + 1);
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"all item"});
}

// A flush while the window cannot be drawn (hidden, or in a batch) keeps the busy paint's redraw
// for the first flush that can: an editor's first paint may meet the mutex busy before its
// window shows, and its picture would stay without the values.
TEST_F(RedrawRequests, ABusyPaintsRedrawWaitsForAWindowThatCanBeDrawn)
{
    CPaintKept<int> kept;
    {
        OtherThreadLock busy(GetAudioEngineMutex());
        std::lock_guard drawing(m_engine->m_redrawMutex);
        kept.Read(m_engine.get(), [] { return 1; });
    }
    m_window.visible = false;
    m_engine->FlushRedrawRequests();
    // The batch opens while the window is still hidden, so there is no moment between the two
    // obstacles at which a flush could draw. The second flush is then held by the batch alone.
    m_engine->BeginBatchUpdate(true, false, false);
    m_window.visible = true;
    m_engine->FlushRedrawRequests();
    EXPECT_TRUE(m_window.calls.empty());
    m_engine->EndBatchUpdate(true, false, false, false);
    m_window.calls.clear();
    m_engine->FlushRedrawRequests();
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"all item"});
}

// The request is queued before the batch opens and has to outlast it. The batch's end is told not
// to redraw, so the single "item module" comes from the flush that follows.
TEST_F(RedrawRequests, RequestsHeldByABatchAreFlushedAfterIt)
{
    Invalidate({0, 0, 0, 0}, false);
    m_engine->BeginBatchUpdate(true, false, false);
    m_engine->FlushRedrawRequests();
    EXPECT_TRUE(m_window.calls.empty());
    m_engine->EndBatchUpdate(true, false, false, false);
    m_engine->FlushRedrawRequests();
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"item module"});
}

// At 0 and 1 a flush repaints the side panels once the modules are drawn; at 2 it leaves them out.
TEST_F(RedrawRequests, NavigatorPanelsFollowTheirPreference)
{
    struct Case
    {
        int32_t navigatorUpdates;
        const char* panels;
    };
    const Case cases[] = {{0, "panels"}, {1, "panels"}, {2, nullptr}};
    for (const Case& c : cases)
    {
        GetPreferences().m_navigatorUpdates = c.navigatorUpdates;
        m_window.calls.clear();
        Invalidate({0, 0, 0, 0}, false);
        m_engine->FlushRedrawRequests();
        std::vector<std::string> expected{"item module"};
        if (c.panels)
            expected.push_back(c.panels);
        EXPECT_EQ(m_window.calls, expected) << c.navigatorUpdates;
    }
}

// The panels draw their module pictures holding no audio mutex: a refresh asked inside a hold
// (a pass, a block) waits for the flush after it, and every refresh asked meanwhile, a flush's
// own redraws' included, draws the panels once.
TEST_F(RedrawRequests, SidePanelsAskedForInsideAHoldOfTheAudioMutexDrawOnceAtTheFlush)
{
    GetPreferences().m_navigatorUpdates = 1;
    FakeComponent other{"other"};
    m_seam.placements[&other] = ModuleViewPlacement{{30, 20}, 2.0f, {5, 7}};
    {
        // This thread holds the audio mutex itself, as a pass or a block would, until the scope
        // closes.
        AudioEngineGuard hold;
        m_window.GetCanvas().RefreshSidePanels(0, true);
        m_window.GetCanvas().RefreshSidePanels(1, false);
        // The component is painted at once even inside the hold; the panel refresh that goes with
        // it is put off.
        m_engine->RedrawComponentNow(AsComponent(other), false, true);
        // Removing the module's own requests must not cancel the panel refresh already waiting.
        m_engine->RemoveRedrawRequests(AsModule(other));
        Invalidate({0, 0, 0, 0}, false);
        m_engine->InvalidateModuleRect(AsModule(other), {0, 0, 0, 0}, false);
    }
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"paint other"});
    m_window.calls.clear();
    m_engine->FlushRedrawRequests();
    // The modules redraw in the queue's order, the panels after them.
    ASSERT_EQ(m_window.calls.size(), 3u);
    EXPECT_EQ(std::count(m_window.calls.begin(), m_window.calls.end(), "panels"), 1);
    EXPECT_EQ(m_window.calls.back(), "panels");
    m_window.calls.clear();
    // The first flush used up the waiting refresh, so a second one has nothing to draw.
    m_engine->FlushRedrawRequests();
    EXPECT_TRUE(m_window.calls.empty());
    // Outside a hold the panels draw at once.
    m_window.GetCanvas().RefreshSidePanels(0, false);
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"panels"});
}

// Asks for the whole module and then for a part of it, so the removal has to leave neither
// collection with an entry for it.
TEST_F(RedrawRequests, RemovedModuleLeavesBothCollections)
{
    Invalidate({0, 0, 0, 0}, false);
    Invalidate({0, 0, 5, 5}, false);
    m_engine->RemoveRedrawRequests(AsModule(m_module));
    EXPECT_TRUE(m_engine->m_moduleRedraws.empty());
    EXPECT_TRUE(m_engine->m_areaRedraws.empty());
}

// What is drawn depends on the arguments: a rectangle with an area clips the component, an empty
// or null one redraws the whole component, and a null component redraws the whole window.
TEST_F(RedrawRequests, ImmediateRedrawOfARectangleAComponentOrTheWindow)
{
    // The knob stands at (40, 30) in a module shown at zoom 8, scrolled to (10, 20).
    FakeComponent knob{"knob"};
    m_seam.placements[&knob] = ModuleViewPlacement{{40, 30}, 8.0f, {10, 20}};
    // The last two numbers are sizes. The bottom edge falls at (30 + 2.2) * 8 - 20 = 237.6 and is
    // taken up to 238, while the right edge falls on 362 exactly.
    const platform::RectF rect{1.0f, 0.0f, 5.5f, 2.2f};
    const platform::RectF empty{1.0f, 0.0f, 0.0f, 2.0f};
    m_engine->RequestRedraw(AsComponent(knob), &rect, false);
    m_engine->RequestRedraw(AsComponent(knob), &empty, false);
    m_engine->RequestRedraw(AsComponent(knob), nullptr, false);
    m_engine->RequestRedraw(nullptr, nullptr, true);
    // (41 x 8 - 10, 30 x 8 - 20) to ((46.5 x 8 - 10), (32.2 x 8 - 20)), partly covered pixels in.
    EXPECT_EQ(m_window.calls, (std::vector<std::string>{"clip knob 318,220,362,238", "item knob",
                                                        "item knob", "all item"}));
}

// A thread that holds the audio mutex (a pass, a block, a load) never renders the whole view:
// the flush after the GUI thread's pass does, holding no audio mutex. Parts still go at once.
TEST_F(RedrawRequests, AWholeRedrawAskedInsideAHoldOfTheAudioMutexWaitsForTheFlush)
{
    FakeComponent knob{"knob"};
    m_seam.placements[&knob] = ModuleViewPlacement{{40, 30}, 8.0f, {10, 20}};
    {
        AudioEngineGuard hold;
        m_engine->RequestRedraw(nullptr, nullptr, true);
        // Asked second but drawn first, because a component's redraw does not wait for the hold to
        // end.
        m_engine->RequestRedraw(AsComponent(knob), nullptr, false);
    }
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"item knob"});
    m_engine->FlushRedrawRequests();
    EXPECT_EQ(m_window.calls, (std::vector<std::string>{"item knob", "all item"}));
}

// A request that finds the GUI lock or the queue busy becomes a redraw of the whole window at
// the flush; what a component's or a module's request asked for, its panel's kept picture drawn
// again, goes with it, or the panel would keep showing its old values.
TEST_F(RedrawRequests, ARequestTurnedIntoAWholeRedrawKeepsItsPanelsDrawnAgain)
{
    FakeComponent knob{"knob"};
    m_seam.placements[&knob] = ModuleViewPlacement{{40, 30}, 8.0f, {10, 20}};
    // Pairs a request with the one call the later flush must make. A component's request turns
    // into "all item", while a window request keeps the flag it was given.
    struct Case
    {
        const char* name;
        std::function<void()> request;
        const char* flushed;
    };
    const Case cases[] = {
        {"component", [&] { m_engine->RequestRedraw(AsComponent(knob), nullptr, false); },
         "all item"},
        {"whole window with the item flag",
         [&] { m_engine->RequestRedraw(nullptr, nullptr, true); }, "all item"},
        {"whole window", [&] { m_engine->RequestRedraw(nullptr, nullptr, false); }, "all"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_window.calls.clear();
        {
            // With the GUI mutex held elsewhere the request returns without drawing, and leaves a
            // note for the flush.
            OtherThreadLock busy(platform::GuiThread::Get().GetGuiMutex());
            c.request();
        }
        EXPECT_TRUE(m_window.calls.empty());
        m_engine->FlushRedrawRequests();
        EXPECT_EQ(m_window.calls, std::vector<std::string>{c.flushed});
    }
    m_window.calls.clear();
    {
        // This mutex guards the queue: a module request that finds it busy cannot be entered, so
        // it becomes a redraw of the whole window.
        OtherThreadLock busy(m_engine->m_settings->m_mutex);
        Invalidate({0, 0, 0, 0}, false);
    }
    m_engine->FlushRedrawRequests();
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"all item"});
}

// A component without a placement has no position in the window, so even a rectangle with an area
// draws nothing.
TEST_F(RedrawRequests, ImmediateRedrawOfAComponentOutsideTheModuleShownDoesNothing)
{
    FakeComponent stray{"stray"};
    const platform::RectF rect{0.0f, 0.0f, 4.0f, 2.0f};
    m_engine->RequestRedraw(AsComponent(stray), &rect, false);
    EXPECT_TRUE(m_window.calls.empty());
}

// The two obstacles are tried one after the other, the batch count going back to zero before the
// window is hidden.
TEST_F(RedrawRequests, ImmediateRedrawDoesNothingDuringABatchOrWhileHidden)
{
    m_engine->m_batchNesting = 1;
    m_engine->RequestRedraw(nullptr, nullptr, false);
    m_engine->m_batchNesting = 0;
    m_window.visible = false;
    m_engine->RequestRedraw(nullptr, nullptr, false);
    EXPECT_TRUE(m_window.calls.empty());
}

// A redraw another thread asks for while a batch is open (a value changed beside a program
// switch) is drawn at the flush after the batch, even when the batch's end draws nothing; the
// batch's own requests are left to its end.
TEST_F(RedrawRequests, ARedrawAskedOnAnotherThreadDuringABatchIsDrawnAtTheFlushAfterIt)
{
    for (const bool anotherThread : {false, true})
    {
        m_window.calls.clear();
        m_engine->BeginBatchUpdate(true, false, false);
        // Joining the thread completes its request before the flush, so the result does not depend
        // on timing.
        if (anotherThread)
            std::thread([this] { m_engine->RequestRedraw(nullptr, nullptr, true); }).join();
        else
            m_engine->RequestRedraw(nullptr, nullptr, true);
        m_engine->FlushRedrawRequests();
        EXPECT_TRUE(m_window.calls.empty());
        // The third argument is false, so this end draws nothing itself and whatever appears
        // afterwards comes from the flush.
        m_engine->EndBatchUpdate(true, false, false, false);
        m_engine->FlushRedrawRequests();
        EXPECT_EQ(m_window.calls,
                  anotherThread ? std::vector<std::string>{"all item"} : std::vector<std::string>{})
            << anotherThread;
    }
    // A count raised by hand (a chunk, a re-insertion) leaves its own thread's requests to it.
    m_window.calls.clear();
    m_engine->RaiseBatchCount();
    m_engine->RequestRedraw(nullptr, nullptr, true);
    m_engine->LowerBatchCount();
    m_engine->FlushRedrawRequests();
    EXPECT_TRUE(m_window.calls.empty());
}

// The second argument reaches the window as the paint flag. The third asks for the side panels,
// which follow at once outside a hold, but not when the preference is 2.
TEST_F(RedrawRequests, ComponentPaintedAtOnceWithPanelsBelowTwo)
{
    FakeComponent knob{"knob"};
    GetPreferences().m_navigatorUpdates = 1;
    m_engine->RedrawComponentNow(AsComponent(knob), true, true);
    GetPreferences().m_navigatorUpdates = 2;
    m_engine->RedrawComponentNow(AsComponent(knob), false, true);
    EXPECT_EQ(m_window.calls,
              (std::vector<std::string>{"paint knob flag", "panels", "paint knob"}));
}

// RectFToRect adds the size before cutting off the fraction: 1.9 + 3.2 = 5.1 gives right 5, where
// cutting first would give 1 + 3 = 4. RoundRectF rounds each of the four numbers to the nearest,
// so 1.5 becomes 2 and -0.6 becomes -1.
TEST(RectOps, ConversionsAndRounding)
{
    EXPECT_EQ(RectFToRect({1.9f, 2.5f, 3.2f, 4.9f}), (platform::WindowRect{1, 2, 5, 7}));
    EXPECT_EQ(RoundRectF({1.4f, 1.5f, 2.6f, -0.6f}), (platform::RectF{1, 2, 3, -1}));
}

// Reports itself finished on the run with the given number and on no other. A job built with 100
// therefore stays in the list for the length of these tests.
class CountingJob : public IGuiJob
{
public:
    explicit CountingJob(int finishOnRun) : m_finishOnRun(finishOnRun) {}
    bool Run() override
    {
        ++runs;
        if (onRun)
            onRun();
        return runs == m_finishOnRun;
    }
    int runs = 0;
    // Lets a test act from inside a run, for example to change the job list while the engine is
    // going through it.
    std::function<void()> onRun;

private:
    int m_finishOnRun;
};

// The run that returns true is the job's last: it leaves the list in that same pass. After five
// passes the first job has run 4 times and the other 5.
TEST_F(RedrawRequests, GuiJobRunsEveryTickUntilItIsFinished)
{
    CountingJob job(4);
    CountingJob other(100);
    m_engine->AddGuiJob(&job);
    m_engine->AddGuiJob(&other);
    for (int tick = 0; tick < 3; ++tick)
        m_engine->RunGuiJobs();
    EXPECT_EQ(job.runs, 3);
    EXPECT_EQ(m_engine->m_guiJobs.size(), 2u);
    m_engine->RunGuiJobs();
    EXPECT_EQ(job.runs, 4);
    EXPECT_EQ(m_engine->m_guiJobs, std::vector<IGuiJob*>{&other});
    m_engine->RunGuiJobs();
    EXPECT_EQ(job.runs, 4);
    EXPECT_EQ(other.runs, 5);
}

// The list changes while RunGuiJobs is walking it, and the removed job must not be called later in
// that same pass.
TEST_F(RedrawRequests, GuiJobRemovedByAnEarlierJobDoesNotRun)
{
    CountingJob first(100);
    CountingJob second(100);
    first.onRun = [&]() { m_engine->RemoveGuiJob(&second); };
    m_engine->AddGuiJob(&first);
    m_engine->AddGuiJob(&second);
    m_engine->RunGuiJobs();
    EXPECT_EQ(second.runs, 0);
    EXPECT_EQ(m_engine->m_guiJobs, std::vector<IGuiJob*>{&first});
}

// A GUI event that is due at once and counts its runs.
class CountingEvent : public CTimedEventBase
{
public:
    explicit CountingEvent(int& runs) : CTimedEventBase(nullptr, -1.0), m_runs(runs) {}
    void Execute() override { ++m_runs; }

private:
    // The counter belongs to the test, so it can still be read after the event has been handed to
    // the engine.
    int& m_runs;
};

// The job, the event and the redraw are all waiting before the window is created, so the first
// tick of each timer finds work. Creating the window starts the timers, and the times below count
// from there.
TEST_F(RedrawRequests, WindowTimerDrivesGuiEventsRedrawFlushAndJobs)
{
    CountingJob job(100);
    m_engine->AddGuiJob(&job);
    int eventRuns = 0;
    m_engine->ScheduleGuiEvent(new CountingEvent(eventRuns));
    Invalidate({0, 0, 0, 0}, false);
    ASSERT_TRUE(m_window.Create("Velmorant", 0, 0, 0, 300, 200, 0));
    // The new window's size repaints the side panels.
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"panels"});
    m_window.calls.clear();
    EXPECT_TRUE(m_window.m_keyMark);
    EXPECT_TRUE(m_window.IsGuiTimerRunning());
    m_clock.Advance(9);
    platform::GuiThread::Get().Pump();
    EXPECT_EQ(job.runs, 0);
    // At 10 ms the GUI timer has run the event and flushed the request.
    m_clock.Advance(1);
    platform::GuiThread::Get().Pump();
    EXPECT_EQ(eventRuns, 1);
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"item module"});
    // The GUI jobs run on the 20 ms hover timer, which goes on without the GUI timer.
    EXPECT_EQ(job.runs, 0);
    m_window.StopGuiTimer();
    // 20 ms after creation, when the hover timer is first due; its second tick comes at 40 ms.
    m_clock.Advance(10);
    platform::GuiThread::Get().Pump();
    EXPECT_EQ(job.runs, 1);
    m_clock.Advance(20);
    platform::GuiThread::Get().Pump();
    EXPECT_EQ(job.runs, 2);
}

// Capturing goes to the window, while releasing goes to each view in the list through ClearView
// and then empties the list. The release adds no window call to the record.
TEST_F(RedrawRequests, ReleasedMouseClearsEveryCapturingView)
{
    FakeComponent a{"a"};
    FakeComponent b{"b"};
    m_engine->CaptureMouse();
    m_engine->m_mouseCaptures = {AsComponent(a), AsComponent(b)};
    m_engine->ReleaseMouseCaptures();
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"capture"});
    EXPECT_EQ(m_seam.log, (std::vector<std::string>{"clear a", "clear b"}));
    EXPECT_TRUE(m_engine->m_mouseCaptures.empty());
}

// The connectors updated are those of the module being left, not of the one being entered. The
// window takes the focus if it is visible, so the second change, made while it is hidden, adds no
// call.
TEST_F(RedrawRequests, ShownModuleChangesAfterTheOldOneUpdatesItsConnectors)
{
    m_seam.log.clear();
    m_engine->m_currentModule = AsModule(m_seam.root);
    m_engine->SetCurrentModule(AsModule(m_module));
    EXPECT_EQ(m_engine->m_currentModule, AsModule(m_module));
    EXPECT_EQ(m_seam.log, std::vector<std::string>{"connectors root"});
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"focus"});
    m_window.visible = false;
    m_engine->SetCurrentModule(nullptr);
    EXPECT_EQ(m_window.calls.size(), 1u);
}

// The inner panel has no parent module here and is ignored; the panel whose parent is the root
// makes the plug-in resize its editor once.
TEST_F(RedrawRequests, PanelOfTheRootResizesThePluginsEditor)
{
    DisplayRecordingPlugin plugin;
    m_engine->m_plugin = &plugin;
    FakeComponent rootPanel{"panel", m_engine.get()};
    FakeComponent innerPanel{"inner"};
    m_engine->OnModuleGuiResized(AsComponent(innerPanel));
    m_engine->OnModuleGuiResized(AsComponent(rootPanel));
    EXPECT_EQ(plugin.calls, std::vector<std::string>{"resize editor"});
    // The plug-in is a local of this test and is gone before the fixture destroys the engine, so
    // the engine must not keep its address.
    m_engine->m_plugin = nullptr;
}

// Adds a plug-in and one poly entry to the fixture, so that a batch's end has a display to update
// and something to relink.
class BatchChanges : public RedrawRequests
{
protected:
    BatchChanges()
    {
        m_engine->m_plugin = &m_plugin;
        // The number is just a non-null address to keep in the list; the seam's relink never looks
        // behind it.
        m_engine->AddVoicesToPoly(reinterpret_cast<CInstVoicesToPoly*>(16));
        m_seam.log.clear();
    }
    // m_plugin is destroyed before the base fixture takes the engine down, so the pointer is
    // cleared first.
    ~BatchChanges() override { m_engine->m_plugin = nullptr; }
    DisplayRecordingPlugin m_plugin;
};

TEST_F(BatchChanges, BatchesNestAndOnlyTheOutermostEndRedraws)
{
    m_engine->BeginBatchUpdate(true, false, false);
    m_engine->BeginBatchUpdate(true, false, false);
    EXPECT_EQ(m_engine->m_batchNesting, 2);
    EXPECT_TRUE(m_engine->m_compileSuspended);
    // The third argument asks for a redraw, but the count goes from 2 to 1 here, so the window is
    // not touched yet. The plug-in's display is updated at both ends.
    m_engine->EndBatchUpdate(true, false, true, false);
    EXPECT_TRUE(m_window.calls.empty());
    // Every end lets compiling and refreshing go on; only the redraw waits for the outermost.
    EXPECT_FALSE(m_engine->m_compileSuspended);
    EXPECT_FALSE(m_engine->m_refreshSuspended);
    m_engine->EndBatchUpdate(true, false, true, false);
    EXPECT_EQ(m_window.calls, std::vector<std::string>{"all item"});
    EXPECT_EQ(m_engine->m_batchNesting, 0);
    EXPECT_FALSE(m_engine->m_compileSuspended);
    EXPECT_FALSE(m_engine->m_refreshSuspended);
    EXPECT_EQ(m_plugin.calls, (std::vector<std::string>{"update display", "update display"}));
}

// The count stands at 2 inside the batch and at 1 after it, so this end is not the outermost, yet
// both suspensions have to be gone.
TEST_F(BatchChanges, ABatchInsideACountRaisedByHandLiftsItsSuspensions)
{
    // As a plug-in's load does around its first program switch.
    ++m_engine->m_batchNesting;
    m_engine->m_compileSuspended = true;
    m_engine->BeginBatchUpdate(true, false, false);
    m_engine->EndBatchUpdate(true, false, false, false);
    EXPECT_EQ(m_engine->m_batchNesting, 1);
    EXPECT_FALSE(m_engine->m_compileSuspended);
    EXPECT_FALSE(m_engine->m_refreshSuspended);
    --m_engine->m_batchNesting;
}

// The id is raised before the relinking starts: 40 becomes 41, and 41 is what the seam receives.
TEST_F(BatchChanges, EndWithoutFullRebuildRelinksWithANewPassId)
{
    m_engine->m_passId = 40;
    m_engine->BeginBatchUpdate(true, false, false);
    m_engine->EndBatchUpdate(true, false, false, false);
    EXPECT_EQ(m_engine->m_passId, 41);
    EXPECT_EQ(m_seam.log, std::vector<std::string>{"relink poly 41"});
}

// With the first argument false, the start frees voices and raises the trigger suppression, and
// the end lowers it again. That end neither updates the plug-in's display nor redraws, even though
// its third argument is true.
TEST_F(BatchChanges, BatchWithoutRebuildSuppressesPresetTriggersUntilItEnds)
{
    m_engine->BeginBatchUpdate(false, false, true);
    EXPECT_EQ(m_engine->m_suppressPresetTriggers, 1);
    EXPECT_EQ(m_seam.log, std::vector<std::string>{"free voices"});
    m_engine->EndBatchUpdate(false, false, true, false);
    EXPECT_EQ(m_engine->m_suppressPresetTriggers, 0);
    EXPECT_TRUE(m_plugin.calls.empty());
    EXPECT_TRUE(m_window.calls.empty());
}

// The second argument raises three counts by one: the engine's own and those of the ASIO and
// DirectSound devices. The end has to be given the same value, since it is what lowers them again.
TEST_F(BatchChanges, PauseAndResumeCountDevicesAndSilenceAudio)
{
    m_engine->BeginBatchUpdate(true, true, false);
    EXPECT_EQ(m_engine->m_audioPause.load(), 1);
    EXPECT_EQ(GetAsioPauseCount(), 1);
    EXPECT_EQ(GetDirectSoundPauseCount(), 1);
    m_engine->EndBatchUpdate(true, true, false, false);
    EXPECT_EQ(m_engine->m_audioPause.load(), 0);
    EXPECT_EQ(GetAsioPauseCount(), 0);
    EXPECT_EQ(GetDirectSoundPauseCount(), 0);
}

TEST_F(BatchChanges, BatchWithoutPauseLeavesPauseCountsAlone)
{
    m_engine->BeginBatchUpdate(true, false, false);
    EXPECT_EQ(m_engine->m_audioPause.load(), 0);
    m_engine->EndBatchUpdate(true, false, false, false);
    EXPECT_EQ(m_engine->m_audioPause.load(), 0);
    EXPECT_EQ(GetAsioPauseCount(), 0);
    EXPECT_EQ(GetDirectSoundPauseCount(), 0);
}

// A refresh asked during the batch does nothing, and the batch's end does not make up for it: the
// log holds one set of entries, from the call made afterwards.
TEST_F(BatchChanges, RefreshWaitsForTheBatchAndThenRelinksAndReparses)
{
    // This address and the preset manager's are handles the seam does not follow, so no real
    // objects are needed.
    m_engine->m_wirelessOuts.push_back(reinterpret_cast<CInstWirelessOut*>(32));
    m_engine->AddPresetManager(reinterpret_cast<CInstPresetManager*>(48));
    // Reparsing applies to the current module, hence "reparse module" in the log.
    m_engine->m_currentModule = AsModule(m_module);
    m_engine->BeginBatchUpdate(true, false, false);
    m_engine->RefreshSchematic(true, true, true);
    EXPECT_TRUE(m_seam.log.empty());
    // The first argument is false here, so the end adds no "relink poly" entry to the log.
    m_engine->EndBatchUpdate(false, false, false, false);
    m_engine->RefreshSchematic(false, true, true);
    EXPECT_EQ(m_seam.log,
              (std::vector<std::string>{"relink wireless", "reparse module", "reapply"}));
    // Takes the made-up addresses out of the lists again before the engine is destroyed.
    m_engine->m_wirelessOuts.clear();
    m_engine->RemovePresetManager(reinterpret_cast<CInstPresetManager*>(48));
}

} // namespace
