// Connector commands of the schematic window, as the external DLL component's row handle
// sends them: rows added and removed in pairs, each command an undo step.

#include "HandleFixture.h"

#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/support/undo/UndoList.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "hardware/InstExternalDll.h"
#include "platform/Archive.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "registry/ConnectorTypes.h"

#include <gtest/gtest.h>

namespace
{

class ConnectorCommandTest : public ::testing::Test
{
protected:
    ConnectorCommandTest()
    {
        platform::WindowSystem::Get().Reset();
        s.synth.m_currentModule = s.root;
        s.synth.m_undoList = &undo;
        window.AttachEngine(&s.synth);
        EXPECT_TRUE(window.Create("Schematic", platform::kWsVisible, 0, 0, 200, 150, 0));
    }
    ~ConnectorCommandTest() override
    {
        window.Destroy();
        s.synth.m_schematicWnd = nullptr;
        s.synth.m_undoList = nullptr;
        platform::WindowSystem::Get().Reset();
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }

    CInstExternalDll* AddDll()
    {
        auto* dll = new CInstExternalDll(s.root, {10, 4});
        s.root->m_content->AddComponent(dll);
        return dll;
    }
    // A mouse event at a point given relative to the component, in grid units.
    static void Mouse(CInst* component, int32_t kind, float x, float y)
    {
        CMouseEventInfo event(kind, {float(component->m_x) + x, float(component->m_y) + y}, 8);
        component->OnMouse(event);
    }
    // The middle of the row handle, relative to the component.
    static platform::PointF Handle(CInst* component)
    {
        platform::RectF rect = component->GetRect(1);
        return {rect.X - float(component->m_x) + rect.Width / 2,
                rect.Y - float(component->m_y) + rect.Height - 0.5f};
    }

    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope scope{clock};
    HandleSchematic s;
    CUndoList undo{[] { return true; }};
    CSchematicWnd window;
};

TEST_F(ConnectorCommandTest, CommandsAddAndDeleteConnectorsAsUndoSteps)
{
    BoxInst* box = s.Box(2, 1);
    window.OnConnectorCommand(H(box), 1, "*Add");
    EXPECT_EQ(box->m_inputs.size(), 3u);
    window.OnConnectorCommand(H(box), 3, "*Add$"); // an output number: adds an output
    EXPECT_EQ(box->m_outputs.size(), 2u);
    window.OnConnectorCommand(H(box), 0, "*Delete");
    EXPECT_EQ(box->m_inputs.size(), 2u);
    window.OnConnectorCommand(H(box), 0, "*Rename"); // not a command
    EXPECT_EQ(box->m_inputs.size(), 2u);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(box->m_inputs.size(), 3u);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(box->m_outputs.size(), 1u);
}

TEST_F(ConnectorCommandTest, DraggingTheHandleAddsAndRemovesRows)
{
    CInstExternalDll* dll = AddDll();
    const size_t inputs = dll->m_inputs.size();
    const float bottom = dll->GetRect(1).Height;
    const platform::PointF handle = Handle(dll);
    ASSERT_NE(dll->GetMouseTarget(handle), nullptr);
    EXPECT_EQ(dll->GetMouseTarget({handle.X, handle.Y - 3}), nullptr);

    Mouse(dll, kMouseLeftDown, handle.X, handle.Y);
    Mouse(dll, kMouseCapturedMove, handle.X, handle.Y + 1.4f); // not yet a row
    EXPECT_EQ(dll->GetRowCount(), 0);
    Mouse(dll, kMouseCapturedMove, handle.X, handle.Y + 4.2f); // two rows
    ASSERT_EQ(dll->GetRowCount(), 2);
    ASSERT_EQ(dll->m_inputs.size(), inputs + 2);
    ASSERT_EQ(dll->m_outputs.size(), dll->m_inputs.size());
    // The first row starts as Float, the next copies it; outputs follow their inputs.
    for (int row = 0; row < 2; ++row)
    {
        EXPECT_EQ(dll->GetInput(CInstExternalDll::kFirstRow + row)->GetType(), kCtFloat);
        EXPECT_EQ(dll->GetOutput(CInstExternalDll::kFirstRow + row)->GetType(), kCtFloat);
    }
    EXPECT_EQ(dll->GetRect(1).Height, bottom + 4);
    Mouse(dll, kMouseCapturedMove, handle.X, handle.Y + 1.9f); // one row back
    EXPECT_EQ(dll->GetRowCount(), 1);
    EXPECT_EQ(dll->m_outputs.size(), dll->m_inputs.size());
    Mouse(dll, kMouseCaptureEnded, handle.X, handle.Y + 1.9f);
    // Moves after the release change nothing.
    Mouse(dll, kMouseCapturedMove, handle.X, handle.Y + 9);
    EXPECT_EQ(dll->GetRowCount(), 1);

    // Each row added or removed was one step, its input and output together.
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(dll->m_inputs.size(), inputs + 2);
    EXPECT_EQ(dll->m_outputs.size(), inputs + 2);
    EXPECT_EQ(dll->GetRowCount(), 2);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(dll->m_inputs.size(), inputs + 1);
    EXPECT_EQ(dll->m_outputs.size(), inputs + 1);
    EXPECT_EQ(dll->GetRowCount(), 1);
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(dll->m_outputs.size(), dll->m_inputs.size());
    EXPECT_EQ(dll->GetRowCount(), 2);
}

TEST_F(ConnectorCommandTest, OneUndoAfterADragLeavesWholeRowsThatRunAndSave)
{
    CInstExternalDll* dll = AddDll();
    const size_t inputs = dll->m_inputs.size();
    const platform::PointF handle = Handle(dll);
    Mouse(dll, kMouseLeftDown, handle.X, handle.Y);
    Mouse(dll, kMouseCapturedMove, handle.X, handle.Y + 4.2f);
    Mouse(dll, kMouseCaptureEnded, handle.X, handle.Y + 4.2f);
    ASSERT_EQ(dll->GetRowCount(), 2);

    ASSERT_TRUE(undo.Undo());
    ASSERT_EQ(dll->m_inputs.size(), inputs + 1);
    ASSERT_EQ(dll->m_outputs.size(), inputs + 1);
    ASSERT_EQ(dll->GetRowCount(), 1);
    // A run sends every row's output; a save holds the one row left.
    dll->GetInput(CInstExternalDll::kRunInput)->L2R_TriggerId(77);
    platform::MemFile file;
    {
        platform::Archive archive(file, platform::Archive::kStore);
        dll->Save(archive);
    }
    platform::MemFile stored(file.Detach());
    platform::Archive reader(stored, platform::Archive::kLoad);
    std::string path;
    std::string function;
    int32_t rows = -1;
    reader >> path >> function >> rows;
    EXPECT_EQ(rows, 1);
}

} // namespace
