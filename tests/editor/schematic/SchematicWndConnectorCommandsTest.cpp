// Connector commands of the schematic window, as the connector editor, the script component and
// the external DLL component's row handle send them, each an undo step; and renaming captions
// and connector names through the window's in-place edit.

#include "OffscreenSchematicFixture.h"

#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/widgets/EditAutoClose.h"
#include "editor/support/graphics/GOPrimitiveElement.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "hardware/InstExternalDll.h"
#include "platform/Archive.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "registry/ConnectorTypes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// Counts the edits that reach the engine refresh.
class EditCountingWnd : public CSchematicWnd
{
public:
    // Does not call the base class, so an edit is counted here and the refresh itself does not
    // run.
    void OnSchematicEdited() override { ++edits; }
    int edits = 0;
};

class ConnectorCommandTest : public OffscreenSchematicTest<EditCountingWnd>
{
protected:
    ConnectorCommandTest() : OffscreenSchematicTest(200, 150) {}

    CInstExternalDll* AddDll()
    {
        auto* dll = new CInstExternalDll(s.root, {10, 4});
        s.root->m_content->AddComponent(dll);
        return dll;
    }
    // A mouse event at a point given relative to the component, in grid units.
    static void Mouse(CInst* component, int32_t kind, float x, float y)
    {
        // Events carry content positions in grid units, so the component's own position is added;
        // 8 is the zoom.
        CMouseEventInfo event(kind, {float(component->m_x) + x, float(component->m_y) + y}, 8);
        component->OnMouse(event);
    }
    // The middle of the row handle, relative to the component.
    static platform::PointF Handle(CInst* component)
    {
        // At zoom 1 the rectangle is in grid units and includes the component's position, which is
        // taken off again. The handle is the bottom unit of the body, so its middle lies half a
        // unit above the lower edge.
        platform::RectF rect = component->GetRect(1);
        return {rect.X - float(component->m_x) + rect.Width / 2,
                rect.Y - float(component->m_y) + rect.Height - 0.5f};
    }
    // The steps on the undo list, which stays as it was.
    int Steps()
    {
        int steps = 0;
        // Counts by undoing until nothing is left, then redoes exactly as many. The undo and redo
        // really run, so the schematic passes through its earlier states on the way.
        while (undo.Undo())
            ++steps;
        for (int i = 0; i < steps; ++i)
            undo.Redo();
        return steps;
    }
    static void Key(uint32_t key)
    {
        platform::WindowSystem::Get().InjectKey(key, true);
        platform::WindowSystem::Get().InjectKey(key, false);
    }
    // Names the connectors of a box "c0", "c1", ...
    static void NameConnectors(BoxInst* box)
    {
        // Numbers run through the inputs first and then the outputs: a box with two inputs and one
        // output has c0, c1 and c2, with c2 the output. Renaming through the handle adds no undo
        // step, so the step counts in the tests start from zero.
        for (int i = 0; i < H(box).GetConnectorCount(); ++i)
            H(box).RenameConnector(i, "c" + std::to_string(i));
    }
    CEditAutoClose& Edit()
    {
        EXPECT_NE(window.GetNameEdit(), nullptr);
        return *window.GetNameEdit();
    }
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
    // The ignored command left no step, so this undo brings back the deleted input. Had it left
    // one, two inputs would remain.
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(box->m_inputs.size(), 3u);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(box->m_outputs.size(), 1u);
}

TEST_F(ConnectorCommandTest, DraggingTheHandleAddsAndRemovesRows)
{
    CInstExternalDll* dll = AddDll();
    // The component starts with connectors of its own, so the rows are counted on top of these.
    const size_t inputs = dll->m_inputs.size();
    const float bottom = dll->GetRect(1).Height;
    const platform::PointF handle = Handle(dll);
    ASSERT_NE(dll->GetMouseTarget(handle), nullptr);
    // Three units up is still on the component but off the handle, and nothing there takes the
    // mouse.
    EXPECT_EQ(dll->GetMouseTarget({handle.X, handle.Y - 3}), nullptr);

    Mouse(dll, kMouseLeftDown, handle.X, handle.Y);
    // A row is two units high, so 1.4 units adds none and 4.2 units, further down, adds two.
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
    // Less than a full row below the press, yet one row stays. From the two rows reached, 4 units
    // down, this is 2.1 units back up, enough to remove one row but not both.
    Mouse(dll, kMouseCapturedMove, handle.X, handle.Y + 1.9f); // one row back
    EXPECT_EQ(dll->GetRowCount(), 1);
    EXPECT_EQ(dll->m_outputs.size(), dll->m_inputs.size());
    Mouse(dll, kMouseCaptureEnded, handle.X, handle.Y + 1.9f);
    // Moves after the release change nothing.
    Mouse(dll, kMouseCapturedMove, handle.X, handle.Y + 9);
    EXPECT_EQ(dll->GetRowCount(), 1);

    // Each row added or removed was one step, its input and output together.
    ASSERT_TRUE(undo.Undo());
    // The drag made three steps: add, add, remove. The first undo puts the removed row back,
    // giving two.
    EXPECT_EQ(dll->m_inputs.size(), inputs + 2);
    EXPECT_EQ(dll->m_outputs.size(), inputs + 2);
    EXPECT_EQ(dll->GetRowCount(), 2);
    // Takes back the second added row, leaving one.
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(dll->m_inputs.size(), inputs + 1);
    EXPECT_EQ(dll->m_outputs.size(), inputs + 1);
    EXPECT_EQ(dll->GetRowCount(), 1);
    // Adds that row again; input, output and row count must come back together.
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(dll->m_outputs.size(), dll->m_inputs.size());
    EXPECT_EQ(dll->GetRowCount(), 2);
}

// The drawn body follows the rows: its background, its outline and the chip of the row
// handle stay inside the component's rectangle, and the chip takes the active colours while
// the handle is dragged.
TEST_F(ConnectorCommandTest, TheDrawnBodyGrowsWithTheRowsAndTheChipLightsWhileDragged)
{
    using Record = platform::RecordingGraphics::Record;
    using RecordKind = platform::RecordingGraphics::Kind;
    CInstExternalDll* dll = AddDll();
    const platform::PointF handle = Handle(dll);
    Mouse(dll, kMouseLeftDown, handle.X, handle.Y);
    // Four rows of two units take 8 units, and the extra 0.2 keeps the point clear of the
    // threshold.
    Mouse(dll, kMouseCapturedMove, handle.X, handle.Y + 8.2f); // four rows
    ASSERT_EQ(dll->GetRowCount(), 4);
    // Each call draws into a new recording at zoom 8, so the records show only the current state.
    const auto draw = [&]
    {
        platform::RecordingGraphics graphics;
        dll->Draw(&graphics, 8, nullptr, 0);
        return graphics.GetRecords();
    };
    const auto bounds = [](const Record& record)
    {
        platform::RectF rect;
        record.path.GetBounds(&rect);
        return rect;
    };
    // Finds the first record of a kind by its colour value, not by its key, so two keys that share
    // a colour could not be told apart here.
    const auto find = [](const std::vector<Record>& records, RecordKind kind, const char* style)
    {
        return std::find_if(records.begin(), records.end(),
                            [&](const Record& record) {
                                return record.kind == kind &&
                                       record.color.GetValue() == GetSchematicColourByKey(style);
                            });
    };
    const platform::RectF body = dll->GetRect(8);
    const float bottom = body.Y + body.Height;
    std::vector<Record> records = draw();
    const auto background = find(records, RecordKind::Fill, "ColorPrimitiveBackground");
    ASSERT_NE(background, records.end());
    // Positions are compared in pixels, with half a pixel allowed for how edges are placed on the
    // grid.
    EXPECT_NEAR(bounds(*background).Y + bounds(*background).Height, bottom, 0.5f);
    platform::GraphicsPath outline;
    // The outline path is built apart from the drawing, so it could keep the old height when rows
    // are added; it is checked by itself.
    dll->AddOutlineToPath(&outline, {float(dll->m_x), float(dll->m_y)}, 8);
    platform::RectF outlineBounds;
    outline.GetBounds(&outlineBounds);
    EXPECT_NEAR(outlineBounds.Y + outlineBounds.Height, bottom, 0.5f);
    // The chip: dragged, framed in the active border colour; let go, in the plain one.
    const auto activeChip =
        find(records, RecordKind::Stroke, "ColorDllConnectorGripperActiveBorder");
    ASSERT_NE(activeChip, records.end());
    EXPECT_LE(bounds(*activeChip).Y + bounds(*activeChip).Height, bottom + 0.5f);
    // The chip must lie in the last grid unit of the body, which is 8 pixels high at this zoom.
    EXPECT_GE(bounds(*activeChip).Y, bottom - 8 - 0.5f);
    Mouse(dll, kMouseCaptureEnded, handle.X, handle.Y + 8.2f);
    // This replaces the vector that background and activeChip point into, so neither may be used
    // from here on.
    records = draw();
    EXPECT_EQ(find(records, RecordKind::Stroke, "ColorDllConnectorGripperActiveBorder"),
              records.end());
    EXPECT_NE(find(records, RecordKind::Stroke, "ColorDllConnectorGripperBorder"), records.end());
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

    // Two rows were added in two steps, so one undo must leave one whole row and not an input
    // without its output.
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
    // Starts at a value no row count can have, so a count that was not read cannot pass for the
    // expected one.
    int32_t rows = -1;
    // The reads must follow the order in which the component stores its fields: path, function,
    // then the number of rows.
    reader >> path >> function >> rows;
    EXPECT_EQ(rows, 1);
}

TEST_F(ConnectorCommandTest, TheDollarFormSparesTheEngineRefresh)
{
    BoxInst* box = s.Box(1, 1);
    window.OnConnectorCommand(H(box), 0, "*Add");
    EXPECT_EQ(window.edits, 1);
    // The box has two inputs by now, so number 1 is an input and the command adds a third.
    window.OnConnectorCommand(H(box), 1, "*Add$");
    window.OnConnectorCommand(H(box), 0, "*Delete$");
    // Only the plain command was counted; the two with the dollar sign did not reach the refresh.
    EXPECT_EQ(window.edits, 1);
    EXPECT_EQ(box->m_inputs.size(), 2u);
    // The dollar sign spares the refresh but not the history, so all three commands can be undone.
    EXPECT_EQ(Steps(), 3);
}

TEST_F(ConnectorCommandTest, MovesStayWithinTheirSideAndAreIgnoredAtTheEnds)
{
    BoxInst* box = s.Box(3, 2);
    struct Case
    {
        int number;
        const char* command;
        const char* note; // empty: ignored
    };
    // Numbers 0 to 2 are the inputs and 3 and 4 the outputs. Number 3 cannot move up, since that
    // would cross into the inputs. A note counts within its side, so moving number 3 down is
    // recorded as output 0 to 1. The last case shows that a command has to match in full.
    const Case cases[] = {
        {0, "*MoveUp", ""},
        {2, "*MoveDn", ""},
        {3, "*MoveUp", ""},
        {4, "*MoveDn", ""},
        {0, "*MoveDn", "move in 0>1"},
        {2, "*MoveUp", "move in 2>1"},
        {3, "*MoveDn", "move out 0>1"},
        {1, "*Move", ""},
    };
    int steps = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.number) + c.command);
        box->notes.clear();
        window.OnConnectorCommand(H(box), c.number, c.command);
        if (*c.note != 0)
        {
            ++steps;
            ASSERT_EQ(box->notes.size(), 1u);
            EXPECT_EQ(box->notes[0], c.note);
        }
        else
            EXPECT_TRUE(box->notes.empty());
        // Comes after the notes are checked, because counting undoes and redoes the earlier moves;
        // the notes are cleared again at the start of each case.
        EXPECT_EQ(Steps(), steps);
    }
}

TEST_F(ConnectorCommandTest, NameOpensTheEditOverTheConnectorAndSelectsItsComponent)
{
    BoxInst* box = s.Box(2, 1);
    NameConnectors(box);
    window.OnConnectorCommand(H(box), 1, "*Name");
    EXPECT_TRUE(window.IsNameEditOpen());
    EXPECT_TRUE(window.GetNameTarget().IsSame(H(box)));
    EXPECT_EQ(window.GetNameIndex(), 1);
    EXPECT_EQ(Edit().GetText(), "c1");
    EXPECT_TRUE(Edit().HasFocus());
    EXPECT_TRUE(window.GetCanvas().IsSelected(box));
    // A second start while the edit is open changes nothing.
    window.SetNameTarget(H(box), 0);
    window.BeginRename();
    // The open edit still shows the name it was started with, although connector 0 was offered in
    // between.
    EXPECT_EQ(Edit().GetText(), "c1");
}

TEST_F(ConnectorCommandTest, ARenameTypedIntoTheEditIsOneUndoStep)
{
    BoxInst* box = s.Box(2, 1);
    NameConnectors(box);
    // With two inputs, number 2 is the output.
    window.OnConnectorCommand(H(box), 2, "*Name");
    Edit().SetText("gain");
    Key(platform::kVkReturn);
    EXPECT_FALSE(window.IsNameEditOpen());
    EXPECT_EQ(H(box).GetConnectorName(2), "gain");
    // Committing the edit also drops the rename target, which leaves the index at -1.
    EXPECT_EQ(window.GetNameIndex(), -1);
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(H(box).GetConnectorName(2), "c2");
}

TEST_F(ConnectorCommandTest, RenamingToTheSameNameMakesNoStep)
{
    BoxInst* box = s.Box(1, 1);
    NameConnectors(box);
    window.OnConnectorCommand(H(box), 0, "*Name");
    // Return with the text untouched goes through the commit but finds no change; Escape below
    // gives up the edit. Neither may add a step.
    Key(platform::kVkReturn);
    window.OnConnectorCommand(H(box), 1, "*Name");
    Key(platform::kVkEscape);
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(H(box).GetConnectorName(0), "c0");
}

// A component deleted while it is the rename target is forgotten, not drawn or renamed.
TEST_F(ConnectorCommandTest, ADeletedRenameTargetIsForgotten)
{
    BoxInst* box = s.Box(1, 1);
    NameConnectors(box);
    // The name is only offered here; no edit has been opened when the component goes.
    window.SetNameTarget(H(box), 0);
    window.GetCanvas().SelectItems({H(box)}, false);
    window.DeleteSelection();
    platform::Bitmap picture(20, 20, platform::kPixelFormat32bppPArgb);
    std::unique_ptr<platform::Graphics> graphics = platform::Graphics::FromImage(&picture);
    // The target still refers to the deleted component at this point, so drawing must cope with
    // that. The checks for a cleared target come after it.
    window.DrawNameAffordance(*graphics);
    EXPECT_TRUE(window.GetNameTarget().IsNull());
    EXPECT_EQ(window.GetNameIndex(), -1);
    window.OnEditFinished("c0", "renamed", false, false);
    // The one step is the deletion; finishing an edit without a target adds nothing.
    EXPECT_EQ(Steps(), 1);
}

TEST_F(ConnectorCommandTest, TabStepsThroughTheConnectorNamesAndWrapsBothWays)
{
    BoxInst* box = s.Box(2, 2);
    NameConnectors(box);
    struct Case
    {
        int from;
        bool shift;
        int to;
    };
    // Numbers 0 to 3 cover two inputs and two outputs. Forward from 3 wraps to 0, and back from 0
    // wraps to 3. Back from 2 goes to 1, across the border from the outputs to the inputs.
    const Case cases[] = {{3, false, 0}, {0, true, 3}, {0, false, 1}, {2, true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + (c.shift ? " back" : ""));
        window.OnConnectorCommand(H(box), c.from, "*Name");
        if (c.shift)
            platform::WindowSystem::Get().InjectKey(platform::kVkShift, true);
        // Shift has to be down while Tab is pressed for the step to go backwards, so it is
        // released only afterwards.
        Key(platform::kVkTab);
        if (c.shift)
            platform::WindowSystem::Get().InjectKey(platform::kVkShift, false);
        EXPECT_EQ(window.GetNameIndex(), c.to);
        ASSERT_TRUE(window.IsNameEditOpen());
        EXPECT_EQ(Edit().GetText(), "c" + std::to_string(c.to));
        // Closes the edit, since a rename started while one is open would be ignored and the next
        // case would begin at the wrong connector.
        Key(platform::kVkEscape);
    }
    // A changed name is kept while Tab moves on.
    window.OnConnectorCommand(H(box), 1, "*Name");
    Edit().SetText("freq");
    Key(platform::kVkTab);
    EXPECT_EQ(H(box).GetConnectorName(1), "freq");
    EXPECT_EQ(window.GetNameTarget(), H(box));
    EXPECT_EQ(window.GetNameIndex(), 2);
    ASSERT_TRUE(window.IsNameEditOpen());
    EXPECT_EQ(Edit().GetText(), "c2");
    Key(platform::kVkEscape);
    // Only the changed name made a step; tabbing across unchanged names in the cases above made
    // none.
    EXPECT_EQ(Steps(), 1);
}

TEST_F(ConnectorCommandTest, ACaptionRenamedInPlaceIsOneUndoStep)
{
    BoxInst* box = s.Box(1, 1);
    // An index of -1 offers the component's caption in place of a connector name.
    window.SetNameTarget(H(box), -1);
    window.BeginRename();
    ASSERT_TRUE(window.IsNameEditOpen());
    Edit().SetText("Osc");
    Key(platform::kVkReturn);
    EXPECT_EQ(H(box).GetLabel(), "Osc");
    EXPECT_TRUE(window.GetNameTarget().IsNull());
    ASSERT_TRUE(undo.Undo());
    // The box had no caption before, so undo brings back the empty one.
    EXPECT_EQ(H(box).GetLabel(), "");
}

// The frame around the name offered for editing: filled while the edit is open, outlined while
// the name is offered, and for an empty name only with Ctrl held.
TEST_F(ConnectorCommandTest, TheNameFrameFollowsTheEditAndTheName)
{
    BoxInst* box = s.Box(1, 1, 10, 10);
    struct Case
    {
        const char* name;
        bool editing;
        bool ctrl;
        bool filled;
        bool drawn;
    };
    // The last two rows differ only in Ctrl: an empty name shows no frame until Ctrl is held, and
    // then the frame is filled.
    const Case cases[] = {
        {"in", true, false, true, true},
        {"in", false, false, false, true},
        {"", false, false, false, false},
        {"", false, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.editing ? " editing" : "") + (c.ctrl ? " ctrl" : ""));
        H(box).RenameConnector(0, c.name);
        window.SetNameTarget(H(box), 0);
        if (c.editing)
            window.BeginRename();
        if (c.ctrl)
            platform::WindowSystem::Get().InjectKey(platform::kVkControl, true);
        platform::Bitmap picture(200, 150, platform::kPixelFormat32bppPArgb);
        std::unique_ptr<platform::Graphics> graphics = platform::Graphics::FromImage(&picture);
        // Opaque black is the background against which the checks below look for changed pixels.
        graphics->Clear(platform::Color(0xFF000000));
        window.DrawNameAffordance(*graphics);
        // Released in every case, pressed or not, so that Ctrl does not carry over to the next
        // one.
        platform::WindowSystem::Get().InjectKey(platform::kVkControl, false);
        // The label rectangle is in content coordinates and is converted to client pixels, which
        // match those of the picture.
        const platform::RectF label = window.GetCanvas().ContentRectToClient(
            window.GetCanvas().GetConnectorLabelRect(H(box), 0));
        const uint32_t centre = picture.GetPixel(int32_t(label.X + label.Width / 2),
                                                 int32_t(label.Y + label.Height / 2));
        // An outline leaves the centre of the label black and a fill changes it, so one pixel
        // tells them apart.
        EXPECT_EQ(centre != 0xFF000000, c.filled);
        int changed = 0;
        for (int32_t y = 0; y < 150; ++y)
            for (int32_t x = 0; x < 200; ++x)
                changed += picture.GetPixel(x, y) != 0xFF000000 ? 1 : 0;
        // Searches the whole picture, as an outline shows only at its edges and an undrawn frame
        // must leave no pixel changed.
        EXPECT_EQ(changed > 0, c.drawn);
        // The edit must be closed before the next case, which offers the name again and expects it
        // not to be in editing.
        if (c.editing)
            Key(platform::kVkEscape);
    }
}

} // namespace
