#include "ScriptComponentFixture.h"

#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/support/undo/UndoList.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/MouseTarget.h"
#include "style/SchematicStyle.h"
#include "support/ClippedPictures.h"

namespace
{

std::vector<ConnectorSpec> Floats(int count)
{
    return std::vector<ConnectorSpec>(static_cast<size_t>(count), ConnectorSpec{kCtFloat, ""});
}

TEST_F(ScriptComponentTest, TheStatusPaneGivesWayToTheConnectors)
{
    struct Case
    {
        int inputs;
        float height;
        float pane;
    } cases[] = {{10, 25, 5}, {13, 26, 0}, {0, 25, 6}, {2, 5, 1}};
    for (const Case& c : cases)
    {
        CInstRubyEdit* script = AddScript(Floats(c.inputs), {}, "");
        script->Resize({44, c.height + 2});
        EXPECT_FLOAT_EQ(script->GetStatusPaneHeight(), c.pane) << c.inputs << " " << c.height;
    }
}

TEST_F(ScriptComponentTest, PointsOnTheBodyFindItsParts)
{
    // 40 x 25 inside, one input and two outputs: a status pane of 6 units from y = 19.
    CInstRubyEdit* script = AddScript(Floats(1), Floats(2), "");
    ASSERT_FLOAT_EQ(script->GetBodyWidth(), 40.0f);
    ASSERT_FLOAT_EQ(script->GetBodyHeight(), 25.0f);
    struct Case
    {
        platform::PointF point;
        int32_t part; // -1 for none
    } cases[] = {
        {{5, 5}, 1},     {{40.9f, 18.9f}, 1}, {{5, 19.2f}, 9},   {{5, 19.6f}, -1},
        {{39, 24}, 3},   {{38, 23.5f}, 3},    {{37.9f, 24}, -1}, {{0, 2.5f}, 7},
        {{42, 4.5f}, 7}, {{42, 2.5f}, -1},    {{0.5f, 8}, -1},
    };
    for (const Case& c : cases)
    {
        CMouseTarget* target = script->GetMouseTarget(c.point);
        EXPECT_EQ(target ? target->m_code : -1, c.part) << c.point.X << "," << c.point.Y;
    }
    // Without a status pane neither the splitter nor the grippers answer.
    CInstRubyEdit* full = AddScript(Floats(13), {}, "");
    full->Resize({44, 28});
    EXPECT_EQ(full->GetMouseTarget({5, 26.2f}), nullptr);
    EXPECT_EQ(full->GetMouseTarget({0, 26.5f}), nullptr);
}

TEST_F(ScriptComponentTest, ResizingKeepsRoomForTheConnectorsAndMovesTheOutputs)
{
    CInstRubyEdit* script = AddScript(Floats(12), Floats(1), "");
    EXPECT_TRUE(script->Resize({30.4f, 10}));
    EXPECT_FLOAT_EQ(script->GetBodyWidth(), 26.0f);
    EXPECT_FLOAT_EQ(script->GetBodyHeight(), 24.0f);
    EXPECT_EQ(script->m_outputs[0]->m_xOffset, 28);
    EXPECT_FALSE(script->Resize({30, 10}));
    EXPECT_TRUE(script->Resize({1e30f, 0}));
    EXPECT_FLOAT_EQ(script->GetBodyWidth(), 32000.0f);
}

// A mouse event at a point relative to the component, in grid units.
void Mouse(CInst* component, int32_t kind, float x, float y, float wheel = 0)
{
    CMouseEventInfo event(kind, {float(component->m_x) + x, float(component->m_y) + y}, 8);
    event.m_wheel = wheel;
    component->OnMouse(event);
}

// Fills the console until the status pane's contents are taller than the pane.
void FillConsole(CInstRubyEdit* script, int lines)
{
    script->SetConsoleLineLimit(100);
    for (int i = 0; i < lines; ++i)
        script->AppendConsoleText("line " + std::to_string(i) + "\n");
    platform::Bitmap surface(16, 16);
    platform::Graphics graphics(&surface);
    script->DrawStatusPane(graphics, 8);
}

class ScriptBodyPaintTest : public ScriptComponentTest
{
protected:
    static constexpr float kZoom = 8;
    // The component drawn at (2, 2) grid units with the status pane's contents.
    void Paint(CInstRubyEdit* script)
    {
        graphics.Clear(platform::Color(0xff123456));
        script->DrawAt(&graphics, {2, 2}, kZoom, nullptr, 1);
    }
    // The pixel at a point relative to the component, in grid units.
    uint32_t At(float x, float y) const
    {
        const int32_t px = int32_t((2 + x) * kZoom);
        const int32_t py = int32_t((2 + y) * kZoom);
        return surface.GetPixels()[size_t(py) * size_t(surface.GetWidth()) + size_t(px)];
    }
    // Pixels of the box (grid units) that differ from the colour.
    int CountOther(float left, float top, float width, float height, uint32_t argb) const
    {
        int count = 0;
        for (float y = top; y < top + height; y += 1 / kZoom)
            for (float x = left; x < left + width; x += 1 / kZoom)
                count += At(x, y) != argb;
        return count;
    }

    platform::Bitmap surface{400, 260};
    platform::Graphics graphics{&surface};
};

TEST_F(ScriptBodyPaintTest, TheBodyShowsItsPanesButtonAndGrippers)
{
    // 40 x 25 inside, one input and two outputs: the status pane is 6 units from y = 19.
    CInstRubyEdit* script = AddScript(Floats(1), Floats(2), "");
    Paint(script);
    const uint32_t code = GetSchematicColour(kStyleRubyCodeGroup);
    EXPECT_EQ(At(20, 10), code);
    EXPECT_EQ(At(20, 18.8f), code);
    EXPECT_EQ(At(5, 19.2f), GetSchematicColour(216));       // the splitter
    EXPECT_EQ(At(30, 22), GetSchematicColour(211));         // the status pane
    EXPECT_EQ(At(40.8f, 24.8f), GetSchematicColour(228));   // the on/off button
    EXPECT_NE(At(38.05f, 23.05f), GetSchematicColour(228)); // its round corner
    // The status line "No Errors Found" at the pane's top left.
    EXPECT_TRUE(script->ShowsStatusText());
    EXPECT_GT(CountOther(1.25f, 19.75f, 12, 1.5f, GetSchematicColour(211)), 20);
    // The grippers under the last input and the last output, with their grip marks.
    EXPECT_EQ(At(-0.05f, 2.775f), GetSchematicColour(230));
    EXPECT_EQ(At(41.95f, 4.775f), GetSchematicColour(230));
    EXPECT_GT(CountOther(-0.5f, 2.25f, 1.125f, 1, GetSchematicColour(230)), 6);
}

TEST_F(ScriptBodyPaintTest, SwitchedOffTheBodyUsesTheDisabledColours)
{
    CInstRubyEdit* script = AddScript(Floats(1), Floats(2), "");
    Paint(script);
    const int enabledWord = CountOther(38.5f, 23.2f, 2.4f, 1.6f, GetSchematicColour(228));
    script->SetErrorState(true, false);
    Paint(script);
    EXPECT_EQ(At(30, 22), GetSchematicColour(237));
    EXPECT_EQ(At(40.8f, 24.8f), GetSchematicColour(254));
    EXPECT_EQ(At(-0.05f, 2.775f), GetSchematicColour(256));
    // "OFF" is longer than "ON".
    EXPECT_GT(CountOther(38.5f, 23.2f, 2.4f, 1.6f, GetSchematicColour(254)), enabledWord);
}

TEST_F(ScriptBodyPaintTest, WithoutAStatusPaneTheCodeFillsTheBody)
{
    CInstRubyEdit* script = AddScript(Floats(13), {}, "");
    script->Resize({44, 28});
    ASSERT_EQ(script->GetStatusPaneHeight(), 0);
    Paint(script);
    const uint32_t code = GetSchematicColour(kStyleRubyCodeGroup);
    EXPECT_EQ(At(40.8f, 25.8f), code);
    EXPECT_EQ(At(20, 25.8f), code);
    // No gripper under the last input.
    EXPECT_NE(At(-0.05f, 26.775f), GetSchematicColour(230));
}

TEST_F(ScriptBodyPaintTest, TheStatusImageIsShownAtItsScrollWithAScrollBar)
{
    CInstRubyEdit* script = AddScript(Floats(1), Floats(2), "");
    FillConsole(script, 30);
    Paint(script);
    EXPECT_FALSE(script->ShowsStatusText());
    // The thumb at the top of the bar, the bar's track in the pane's colour below it.
    EXPECT_EQ(At(40.5f, 19.7f), GetSchematicColour(212));
    EXPECT_EQ(At(40.5f, 22.5f), GetSchematicColour(211));
    EXPECT_EQ(script->GetMouseTarget({40.5f, 21})->m_code, 2);
    EXPECT_EQ(script->GetMouseTarget({38, 21}), nullptr);
    // Console text lies in the pane.
    EXPECT_GT(CountOther(1.25f, 19.75f, 10, 2, GetSchematicColour(211)), 20);
}

// The tallest body a stored file gives paints only what the window's clip shows of its code.
TEST_F(ScriptComponentTest, ATallBodyPaintsOnlyTheCodeTheClipShows)
{
    std::string code;
    for (int line = 0; line < 100; ++line)
        code += "x = " + std::to_string(line) + "\n";
    CInstRubyEdit* script = AddScript({}, {}, code);
    script->Resize({44, 1e30f});
    ASSERT_FLOAT_EQ(script->GetBodyHeight(), 32000.0f);
    const platform::RectF clip{10, 12000, 300, 200};
    platform::RecordingGraphics graphics;
    script->DrawAt(&graphics, {0, 0}, 1, &clip, 0);
    EXPECT_EQ(ExpectPicturesWithinClip(graphics, clip), 1);
}

TEST_F(ScriptComponentTest, TheOnOffButtonSwitchesTheScript)
{
    CInstRubyEdit* script = AddScript(Floats(1), Floats(2), "");
    Mouse(script, kMouseLeftDown, 40, 24);
    EXPECT_TRUE(script->IsInErrorState());
    Mouse(script, kMouseLeftDown, 40, 24);
    EXPECT_FALSE(script->IsInErrorState());
}

TEST_F(ScriptComponentTest, TheSplitterStaysBetweenTheConnectorsAndTheBottom)
{
    // Two outputs: the pane is at most 25 - 4 units high.
    CInstRubyEdit* script = AddScript(Floats(1), Floats(2), "");
    Mouse(script, kMouseLeftDown, 20, 19.1f);
    ASSERT_TRUE(script->IsDraggingBodyPart());
    Mouse(script, kMouseCapturedMove, 20, 15);
    EXPECT_FLOAT_EQ(script->GetStatusPaneHeight(), 10);
    Mouse(script, kMouseCapturedMove, 20, 30);
    EXPECT_FLOAT_EQ(script->GetStatusPaneHeight(), 0.5f);
    Mouse(script, kMouseCapturedMove, 20, -5);
    EXPECT_FLOAT_EQ(script->GetStatusPaneHeight(), 21);
    Mouse(script, kMouseCaptureEnded, 20, -5);
    EXPECT_FALSE(script->IsDraggingBodyPart());
    // Moves after the release change nothing; the remembered height became 0.5.
    Mouse(script, kMouseCapturedMove, 20, 15);
    EXPECT_FLOAT_EQ(script->GetStatusPaneHeight(), 21);
    EXPECT_FLOAT_EQ(script->GetRestoreConsoleHeight(), 0.5f);
    // A double click swaps the two heights (the pane has no contents to fit).
    Mouse(script, kMouseLeftDoubleClick, 20, 4.1f);
    EXPECT_FLOAT_EQ(script->GetConsoleHeight(), 0.5f);
    EXPECT_FLOAT_EQ(script->GetRestoreConsoleHeight(), 21);
    // A press in the code pane above the splitter's reach starts no drag.
    Mouse(script, kMouseLeftDown, 20, 10);
    EXPECT_FALSE(script->IsDraggingBodyPart());
}

TEST_F(ScriptComponentTest, ADoubleClickOnTheSplitterFitsThePaneToItsContents)
{
    CInstRubyEdit* script = AddScript(Floats(1), Floats(2), "");
    FillConsole(script, 8);
    ASSERT_NE(script->GetStatusImage(), nullptr);
    const float content = float(script->GetStatusImage()->GetHeight()) / 8.0f; // rendered at zoom 8
    ASSERT_GT(content, 6);
    Mouse(script, kMouseLeftDoubleClick, 20, 19.2f);
    EXPECT_FLOAT_EQ(script->GetConsoleHeight(), content);
}

TEST_F(ScriptComponentTest, TheWheelAndTheScrollBarMoveTheStatusPane)
{
    CInstRubyEdit* script = AddScript(Floats(1), Floats(2), "");
    FillConsole(script, 40);
    const float excess = float(script->GetStatusImage()->GetHeight()) / 8.0f - 5.5f;
    ASSERT_GT(excess, 10);
    CMouseEventInfo wheel(kMouseWheel, {20, 22}, 8);
    wheel.m_wheel = -1;
    script->OnMouse(wheel);
    EXPECT_TRUE(wheel.m_claimed);
    EXPECT_FLOAT_EQ(script->GetConsoleScroll(), 3 * 1.525f);
    Mouse(script, kMouseWheel, 20, 22, 5);
    EXPECT_FLOAT_EQ(script->GetConsoleScroll(), 0);
    // A wheel over the code pane leaves the status pane alone.
    Mouse(script, kMouseWheel, 20, 5, -1);
    EXPECT_FLOAT_EQ(script->GetConsoleScroll(), 0);
    // A press on the bar below the thumb pages down by the pane's height.
    Mouse(script, kMouseLeftDown, 40.5f, 24.9f - 2); // above the on/off button
    EXPECT_FLOAT_EQ(script->GetConsoleScroll(), 5.5f);
    EXPECT_FALSE(script->IsDraggingBodyPart());
    Mouse(script, kMouseLeftDown, 40.5f, 19.8f); // above the thumb, below the splitter's reach
    EXPECT_FLOAT_EQ(script->GetConsoleScroll(), 0);
    // Dragging the thumb over the whole bar scrolls over the whole excess, and no further.
    Mouse(script, kMouseLeftDown, 40.5f, 20.2f);
    ASSERT_TRUE(script->IsDraggingBodyPart());
    Mouse(script, kMouseCapturedMove, 40.5f, 30);
    EXPECT_FLOAT_EQ(script->GetConsoleScroll(), excess);
    Mouse(script, kMouseCapturedMove, 40.5f, 20.2f);
    EXPECT_FLOAT_EQ(script->GetConsoleScroll(), 0);
    Mouse(script, kMouseLeftUp, 40.5f, 20.2f);
    EXPECT_FALSE(script->IsDraggingBodyPart());
}

// The grippers add and delete connectors through the schematic window's undoable commands.
class ScriptGripperTest : public ScriptComponentTest
{
protected:
    ScriptGripperTest()
    {
        platform::WindowSystem::Get().Reset();
        synth.m_currentModule = root;
        synth.m_undoList = &undo;
        window.AttachEngine(&synth);
        EXPECT_TRUE(window.Create("Schematic", platform::kWsVisible, 0, 0, 200, 150, 0));
    }
    ~ScriptGripperTest() override
    {
        window.Destroy();
        synth.m_schematicWnd = nullptr;
        synth.m_undoList = nullptr;
        synth.m_currentModule = nullptr;
        platform::WindowSystem::Get().Reset();
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }

    platform::ManualGuiThreadScope scope{clock};
    CUndoList undo{[] { return true; }};
    CSchematicWnd window;
};

TEST_F(ScriptGripperTest, DraggingTheInputGripperAddsAndDeletesOneInputPerStep)
{
    CInstRubyEdit* script = AddScript(Floats(1), Floats(2), "");
    // The input gripper lies under the only input, from y = 2.25.
    Mouse(script, kMouseLeftDown, 0, 2.5f);
    ASSERT_TRUE(script->IsDraggingBodyPart());
    Mouse(script, kMouseCapturedMove, 0, 3.5f); // one unit: not yet
    EXPECT_EQ(script->m_inputs.size(), 1u);
    Mouse(script, kMouseCapturedMove, 0, 4.1f);
    EXPECT_EQ(script->m_inputs.size(), 2u);
    Mouse(script, kMouseCapturedMove, 0, 5.5f); // the new row's remainder
    EXPECT_EQ(script->m_inputs.size(), 2u);
    Mouse(script, kMouseCapturedMove, 0, 6.5f);
    EXPECT_EQ(script->m_inputs.size(), 3u);
    // Upwards one input goes per step, until none is left.
    for (float y : {4.4f, 2.4f, 0.4f, -3.0f})
        Mouse(script, kMouseCapturedMove, 0, y);
    EXPECT_EQ(script->m_inputs.size(), 0u);
    EXPECT_EQ(script->m_outputs.size(), 2u);
    Mouse(script, kMouseCaptureEnded, 0, -3);
    // Each change was one undo step.
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(script->m_inputs.size(), 1u);
}

TEST_F(ScriptGripperTest, DraggingTheOutputGripperAddsOutputs)
{
    CInstRubyEdit* script = AddScript({}, {}, "");
    // Without outputs the gripper lies at the top.
    Mouse(script, kMouseLeftDown, 42, 0.5f);
    ASSERT_TRUE(script->IsDraggingBodyPart());
    Mouse(script, kMouseCapturedMove, 42, 2.3f);
    EXPECT_EQ(script->m_outputs.size(), 1u);
    EXPECT_TRUE(script->m_inputs.empty());
    Mouse(script, kMouseCapturedMove, 42, 4.3f);
    EXPECT_EQ(script->m_outputs.size(), 2u);
    Mouse(script, kMouseLeftUp, 42, 4.3f);
    // The new outputs sit at the body's right edge.
    EXPECT_EQ(script->m_outputs[1]->m_xOffset, script->m_outputs[0]->m_xOffset);
}

} // namespace
