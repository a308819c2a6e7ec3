#include "ScriptComponentFixture.h"

#include "editor/schematic/MouseEventInfo.h"
#include "graph/ModuleGuiFixture.h"
#include "platform/Log.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/MouseTarget.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace
{

// The end of a view chain that fills its area (grid units) green at each draw.
class GreenSink : public ViewSink
{
public:
    explicit GreenSink(CInstCustom* parent) : ViewSink(parent) {}
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override
    {
        ViewSink::L2R_Draw(passId, graphics, origin, zoom, clip, flags, index);
        const platform::SolidBrush brush(platform::Color(0xFF00FF00));
        graphics->FillRectangle(&brush,
                                platform::RectF(area.X * zoom - origin.X, area.Y * zoom - origin.Y,
                                                area.Width * zoom, area.Height * zoom));
    }
    CMouseTarget* L2R_GetMousePositionInfo(int32_t, platform::PointF point, int) override
    {
        return point.X >= 30 ? &target : nullptr;
    }

    platform::RectF area{1, 1, 2, 2};
    CMouseTarget target;
};

class ScriptViewEventTest : public ScriptComponentTest
{
protected:
    // A script with a View input and a View output between a parent view (100 x 50 units)
    // and a green sink.
    CInstRubyEdit* AddViewScript(const std::string& code)
    {
        CInstRubyEdit* script = AddScript({{kCtView, "panel"}}, {{kCtView, ""}}, code);
        parent = new ParentView(root);
        root->m_content->AddComponent(parent);
        Link(parent, 0, script, 0);
        sink = new GreenSink(root);
        root->m_content->AddComponent(sink);
        Link(script, 0, sink, 0);
        return script;
    }
    static CMouseEventInfo Mouse(int32_t kind, float x, float y)
    {
        return CMouseEventInfo(kind, {x, y}, 8);
    }
    bool Send(CInstRubyEdit* script, CMouseEventInfo event)
    {
        script->L2R_Mouse(script->NewPassId(), event, 0);
        return event.m_claimed;
    }

    ParentView* parent = nullptr;
    GreenSink* sink = nullptr;
};

uint32_t PixelAt(platform::Bitmap& bitmap, int x, int y)
{
    return bitmap.GetPixels()[static_cast<size_t>(y) * bitmap.GetWidth() + x];
}

TEST_F(ScriptViewEventTest, TheScriptDrawsUnderWhatLiesBehindItsViewOutput)
{
    CInstRubyEdit* script =
        AddViewScript("def draw(v)\n  v.drawRectangle(Color.new(255,0,0), [0,0,2,2])\nend");
    platform::Bitmap bitmap(64, 64);
    for (uint32_t& pixel : bitmap.GetPixels())
        pixel = 0xFFFFFFFF;
    {
        platform::Graphics graphics(&bitmap);
        script->L2R_Draw(script->NewPassId(), &graphics, {0, 0}, 8, {0, 0, 64, 64}, 0, 0);
    }
    EXPECT_EQ(PixelAt(bitmap, 4, 4), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(bitmap, 12, 12), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(bitmap, 20, 20), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(bitmap, 40, 40), 0xFFFFFFFFu);
    EXPECT_EQ(sink->draws.size(), 1u);
    EXPECT_EQ(script->GetErrorText(), "");
}

TEST_F(ScriptViewEventTest, DrawTakesTheConnectorOnlyWhenItHasTwoParameters)
{
    struct Case
    {
        const char* code;
        const char* expected;
    } cases[] = {
        {"def draw(v)\n  @got = [v.class]\nend", "[View]"},
        {"def draw(i, v)\n  @got = [i.index, i.name, v.class, v.width]\nend",
         "[0, \"panel\", View, 100.0]"},
    };
    for (const Case& c : cases)
    {
        CInstRubyEdit* script = AddViewScript(c.code);
        platform::Bitmap bitmap(16, 16);
        platform::Graphics graphics(&bitmap);
        script->L2R_Draw(script->NewPassId(), &graphics, {0, 0}, 8, {0, 0, 16, 16}, 0, 0);
        EXPECT_EQ(Inspect(script, "@got"), c.expected) << c.code;
    }
}

TEST_F(ScriptViewEventTest, AScriptDrawErrorIsReportedAndAKeptViewDrawsNothing)
{
    CInstRubyEdit* script = AddViewScript("def draw(v)\n  @kept = v\n  raise 'bad'\nend");
    platform::Bitmap bitmap(16, 16);
    {
        platform::Graphics graphics(&bitmap);
        script->L2R_Draw(script->NewPassId(), &graphics, {0, 0}, 8, {0, 0, 16, 16}, 0, 0);
    }
    EXPECT_EQ(script->GetErrorText(), "Line 3: bad (in method 'draw')");
    EXPECT_EQ(Inspect(script, "@kept.drawRectangle(Color.new(1,2,3), [0,0,1,1])"), "nil");
    // What lies behind the component still draws.
    EXPECT_EQ(sink->draws.size(), 1u);
}

// In the editing environment a draw call's wait may run out while the script still draws. The
// caller's graphics and bitmap may go at once: what the script draws after that paints nothing.
TEST_F(ScriptViewEventTest, ADrawGivenUpOnPaintsNothingOnceItsCallerHasGone)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("draw-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string started = (folder / "started").string();
    const std::string gate = (folder / "gate").string();
    CInstRubyEdit* script = AddViewScript(
        "def draw(v)\n  File.write($started, '')\n  sleep 0.001 until File.exist?($gate)\n"
        "  v.drawRectangle(Color.new(255,0,0), [0,0,2,2])\n  v.setClip([0,0,1,1])\n"
        "  $drawn = v.getClip.inspect\nend");
    EvaluateScript("$started = '" + started + "'; $gate = '" + gate + "'; $drawn = nil");
    // A wait limit of one second.
    GetPreferences().m_rubyTimeout = -1000;
    auto bitmap = std::make_unique<platform::Bitmap>(16, 16);
    auto graphics = std::make_unique<platform::Graphics>(bitmap.get());
    std::thread caller(
        [&] {
            script->L2R_Draw(script->NewPassId(), graphics.get(), {0, 0}, 8, {0, 0, 16, 16}, 0, 0);
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(started) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    caller.join();
    graphics.reset();
    bitmap.reset();
    std::ofstream(gate).put('1');
    GetPreferences().m_rubyTimeout = 8000;
    // A call finds the abandoned one still running and is dropped: it is made again.
    std::string drawn = "not run";
    while ((drawn == "not run" || drawn == "nil") && std::chrono::steady_clock::now() < deadline)
        drawn = EvaluateScript("$drawn.inspect");
    EXPECT_EQ(drawn, "\"nil\"");
    EXPECT_TRUE(fs::exists(started));
    fs::remove_all(folder);
}

TEST_F(ScriptViewEventTest, MousePressesReachTheScriptOnlyWhereItSaysItIs)
{
    CInstRubyEdit* script = AddViewScript(R"(
def isInMousePoint(i, x, y)
  x < 5
end
def mouseLDown(i, x, y)
  @downs = (@downs || []) << [x, y]
  true
end
def mouseLUpCaptured(i, x, y)
  @ups = (@ups || []) << [x, y]
  1
end)");
    EXPECT_TRUE(Send(script, Mouse(kMouseLeftDown, 2, 3)));
    EXPECT_FALSE(Send(script, Mouse(kMouseLeftDown, 7, 3)));
    // Something behind the View output answers the position question there.
    EXPECT_TRUE(Send(script, Mouse(kMouseLeftDown, 40, 3)));
    EXPECT_EQ(Inspect(script, "@downs"), "[[2.0, 3.0], [40.0, 3.0]]");
    // A captured release reaches the script wherever the mouse is.
    EXPECT_TRUE(Send(script, Mouse(kMouseCaptureEnded, 90, 45)));
    EXPECT_EQ(Inspect(script, "@ups"), "[[90.0, 45.0]]");
    // Every event also goes on through the View output (the captured release only to a link
    // that holds the capture).
    EXPECT_EQ(sink->mouse.size(), 3u);
}

// Each line that puts writes asks for the status pane's repaint: the requests until the next
// GUI pass are one, so a click that prints 6,000 lines leaves the component on.
TEST_F(ScriptViewEventTest, AClickThatPrintsThousandsOfLinesLeavesTheComponentOn)
{
    CInstRubyEdit* script = AddViewScript(R"(
def isInMousePoint(i, x, y)
  true
end
def mouseLDown(i, x, y)
  6000.times { |n| puts "line #{n}" }
  true
end)");
    const size_t queued = synth.m_scheduler->GetGuiQueueSize();
    EXPECT_TRUE(Send(script, Mouse(kMouseLeftDown, 2, 3)));
    EXPECT_EQ(synth.m_scheduler->GetGuiQueueSize(), queued + 1);
    Advance(0.01);
    EXPECT_FALSE(script->IsInErrorState());
    EXPECT_EQ(script->GetErrorText(), "");
    EXPECT_NE(script->GetConsoleText().find("line 5999"), std::string::npos);
    // The pass took the request: the next write asks again.
    const size_t left = synth.m_scheduler->GetGuiQueueSize();
    EXPECT_EQ(RunAs(script, "puts 'more'"), "nil");
    EXPECT_EQ(synth.m_scheduler->GetGuiQueueSize(), left + 1);
}

TEST_F(ScriptViewEventTest, EnterAndLeaveAreReportedOnceAndNotDuringACapture)
{
    CInstRubyEdit* script = AddViewScript(R"(
def mouseEnter(i)
  (@log ||= []) << :enter
end
def mouseLeave(i)
  (@log ||= []) << :leave
end
def mouseMove(i, x, y)
end)");
    Send(script, Mouse(kMouseMove, 10, 10));
    Send(script, Mouse(kMouseMove, 20, 10));
    Send(script, Mouse(kMouseMove, 120, 10));
    Send(script, Mouse(kMouseCapturedMove, 10, 10));
    Send(script, Mouse(kMouseCapturedMove, 120, 10));
    Send(script, Mouse(kMouseMove, 130, 10));
    EXPECT_EQ(Inspect(script, "@log"), "[:enter, :leave]");
}

TEST_F(ScriptViewEventTest, CursorAndHintAnswersMakeTheMouseTarget)
{
    struct Case
    {
        const char* cursor;
        int32_t code;
    } cases[] = {{"'hidden'", 14}, {"3", 3}, {"nil", 0}};
    for (const Case& c : cases)
    {
        CInstRubyEdit* script =
            AddViewScript(std::string("def isInMousePoint(i, x, y)\n  1\nend\n"
                                      "def mouseCursor(i, x, y)\n  ") +
                          c.cursor + "\nend\ndef mouseTooltip(i, x, y)\n  'tip'\nend");
        CMouseTarget* target = script->L2R_GetMousePositionInfo(script->NewPassId(), {1, 1}, 0);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->m_code, c.code) << c.cursor;
        EXPECT_EQ(target->m_text, "tip");
    }
    CInstRubyEdit* missing = AddViewScript("def isInMousePoint(i, x, y)\n  0\nend");
    EXPECT_EQ(missing->L2R_GetMousePositionInfo(missing->NewPassId(), {1, 1}, 0), nullptr);
    EXPECT_EQ(missing->L2R_GetMousePositionInfo(missing->NewPassId(), {35, 1}, 0), &sink->target);
}

TEST_F(ScriptViewEventTest, ADragClaimedInsideIsLeftOnceWhenItMovesOut)
{
    CInstRubyEdit* script = AddViewScript(R"(
def mouseDragOver(i, x, y, files)
  (@log ||= []) << [:over, files]
  true
end
def mouseDragLeave(i, x, y, files)
  (@log ||= []) << :leave
end
def mouseDrop(i, x, y, files)
  (@log ||= []) << [:drop, files]
  true
end)");
    CMouseEventInfo over = Mouse(kMouseDragEnter, 5, 5);
    over.m_files = {"/a.wav"};
    EXPECT_TRUE(Send(script, over));
    Send(script, Mouse(kMouseDragEnter, 500, 5));
    Send(script, Mouse(kMouseDragEnter, 600, 5));
    CMouseEventInfo drop = Mouse(kMouseDrop, 5, 5);
    drop.m_files = {"/b.wav", "/c.wav"};
    EXPECT_TRUE(Send(script, drop));
    EXPECT_EQ(Inspect(script, "@log"),
              "[[:over, [\"/a.wav\"]], :leave, [:drop, [\"/b.wav\", \"/c.wav\"]]]");
}

// The engine's mouse capture is the GUI thread's: a script's own thread that captures and
// releases the mouse between calls reaches it on the GUI pass, together with the view's request.
TEST_F(ScriptViewEventTest, AScriptsOwnThreadCapturesTheMouseOnTheGuiPass)
{
    CInstRubyEdit* script =
        AddViewScript("def start\n @go = Queue.new\n @t = Thread.new { 2.times { |i| @go.pop; "
                      "i == 0 ? captureMouse : releaseMouse('panel') } }\nend\n"
                      "def go\n @go << 1\nend");
    script->RunMethod("start", {});
    for (const bool capture : {true, false})
    {
        const size_t before = synth.m_scheduler->GetGuiQueueSize();
        script->RunMethod("go", {});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (synth.m_scheduler->GetGuiQueueSize() == before &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(synth.m_scheduler->GetGuiQueueSize(), before + 1);
        EXPECT_EQ(synth.m_mouseCaptures.size(), capture ? 0u : 1u);
        Advance(0.01);
        EXPECT_EQ(synth.m_mouseCaptures,
                  capture ? std::vector<CInst*>{script} : std::vector<CInst*>{});
        EXPECT_EQ(synth.m_capturingComponent, capture ? script : nullptr);
    }
    EXPECT_EQ(parent->setViews.size(), 1u);
    EXPECT_EQ(parent->clearViews, 1);
    EXPECT_EQ(Inspect(script, "@t.join(60) && @t.status"), "false");
}

// A script's own thread reads its view's placement where the GUI thread may not be touching
// it: with the GUI lock free, from the view; while the GUI thread holds it, the area the GUI
// thread found last.
TEST_F(ScriptViewEventTest, AScriptsOwnThreadReadsTheViewAreaTheGuiThreadPublished)
{
    CInstRubyEdit* script = AddViewScript(
        "def start\n @ask = Queue.new\n @answers = Queue.new\n"
        " @t = Thread.new { loop { @ask.pop; @answers << [getViewPos, getViewSize('panel')] } }\n"
        "end\ndef ask\n @ask << 1\n @answers.pop\nend");
    script->RunMethod("start", {});
    EXPECT_EQ(Inspect(script, "ask"), "[[0.0, 0.0], [100.0, 50.0]]");

    // The GUI thread moves the view while it holds its lock, and reports the move or not.
    auto whileTheGuiThreadHoldsItsLock =
        [&](platform::RectF area, bool reported, const std::string& expected)
    {
        std::atomic<int> step{0};
        std::thread gui(
            [&]
            {
                std::lock_guard lock(platform::GuiThread::Get().GetGuiMutex());
                parent->viewArea = area;
                if (reported)
                    script->L2R_ViewAreaChanged(script->NewPassId(), 0);
                step = 1;
                while (step.load() != 2)
                    std::this_thread::yield();
            });
        while (step.load() != 1)
            std::this_thread::yield();
        EXPECT_EQ(Inspect(script, "ask"), expected);
        step = 2;
        gui.join();
    };
    whileTheGuiThreadHoldsItsLock({5, 6, 70, 40}, false, "[[0.0, 0.0], [100.0, 50.0]]");
    EXPECT_EQ(Inspect(script, "ask"), "[[5.0, 6.0], [70.0, 40.0]]");
    whileTheGuiThreadHoldsItsLock({1, 2, 30, 20}, true, "[[1.0, 2.0], [30.0, 20.0]]");
}

TEST_F(ScriptViewEventTest, ViewSizesReachTheScriptAndGoOn)
{
    CInstRubyEdit* script =
        AddViewScript("def viewSize(i, x, y, w, h)\n  @size = [i.index, x, y, w, h]\nend");
    script->L2R_ViewAreaChanged(script->NewPassId(), 0);
    EXPECT_EQ(Inspect(script, "@size"), "[0, 0.0, 0.0, 100.0, 50.0]");
    // Requests about the view go up through the View input.
    script->R2L_InvalidateView(script->NewPassId(), 0);
    EXPECT_EQ(parent->invalidatedWhole, 1);
    EXPECT_EQ(script->R2L_GetViewArea(script->NewPassId(), 0), &parent->viewArea);
}

TEST_F(ScriptViewEventTest, AKeyClaimedByTheScriptIsReportedAsTaken)
{
    CInstRubyEdit* script = AddScript({}, {}, R"(
def keyDown(c, key, repeats, flags)
  @key = [c, key, repeats]
  key == 65 ? 1 : false
end)");
    EXPECT_TRUE(synth.DispatchKeyDown(65, 1, 65));
    EXPECT_EQ(Inspect(script, "@key"), "[\"a\", 65, 1]");
    EXPECT_FALSE(synth.DispatchKeyDown(66, 2, 66));
    EXPECT_FALSE(synth.DispatchKeyUp(65, 1, 65));
}

TEST_F(ScriptViewEventTest, DropListResultsGoBackWithTheIdTheNumberAndTheText)
{
    CInstRubyEdit* script = AddScript({{kCtView, ""}}, {}, R"(
def dropListFinished(id, n, text)
  (@log ||= []) << [id, n, text]
end
def dropListCanceled(id)
  (@log ||= []) << [id]
end)");
    platform::WindowSystem::Get().Reset();
    script->ShowDropList(0, 7, 1, 1, "a,b,c", -1, "", {});
    // Without a schematic window nothing is shown and no callback runs.
    EXPECT_EQ(Inspect(script, "@log"), "nil");
    script->OnDropListResult(-1);
    EXPECT_EQ(Inspect(script, "@log"), "[[0]]");
}

TEST_F(ScriptViewEventTest, AMessageBoxAnswerReachesTheScriptAsAWord)
{
    CInstRubyEdit* script = AddScript({}, {}, R"(
def messageBoxFinished(id, answer)
  (@log ||= []) << [id, answer]
end)");
    struct Case
    {
        int answer;
        const char* word;
    } cases[] = {{6, "yes"}, {2, "cancel"}, {42, ""}};
    // An Integer is an immediate value: it needs no keeping alive.
    ScriptValue three = kScriptNil;
    RunOnInterpreter([&] { three = EvalScriptText("3"); });
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope manual{clock};
    bool shownInAPass = false;
    for (const Case& c : cases)
    {
        platform::SetMessageBoxHandler(
            [&](const std::string&, const std::string&, unsigned)
            {
                shownInAPass =
                    shownInAPass || platform::GuiThread::Get().GetGuiMutex().IsHeldByThisThread();
                return c.answer;
            });
        // The GUI queue runs the script's request in a pass of the GUI thread.
        platform::GuiThread::Get().Post([&]
                                        { script->ShowMessageBox(three, "Save?", "Q", 0x124); });
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }
    platform::SetMessageBoxHandler({});
    EXPECT_FALSE(shownInAPass) << "the box waited for the user inside the pass";
    EXPECT_EQ(Inspect(script, "@log"), "[[3, \"yes\"], [3, \"cancel\"], [3, \"\"]]");
}

} // namespace
