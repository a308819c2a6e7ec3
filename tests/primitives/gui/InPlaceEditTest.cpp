// The value edit's in-place edit on the schematic window (offscreen): it opens over the edit
// area in the style's colours with the whole text selected, typing reaches the component, and
// the commit becomes one recorded change through the schematic window.

#include "../../platform/ui/WindowTestSupport.h"
#include "graph/GraphFixture.h"

#include "editor/schematic/widgets/EditAutoClose.h"
#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "platform/ui/WindowMessages.h"
#include "primitives/gui/EditStateData.h"
#include "primitives/gui/InstAllEdit.h"
#include "registry/FactoryTable.h"
#include "style/ConfigValue.h"
#include "style/SchematicStyle.h"

#include <gtest/gtest.h>

namespace
{

// Keeps the texts of every recorded change, which it still applies.
class RecordingSchematic : public CSchematicWnd
{
public:
    // Every component in these tests is a value edit, so both states can be cast to CEditStateData
    // unchecked; a change from another kind of component would make the casts invalid.
    void RecordDataChange(CInst* component, std::unique_ptr<CStateData> oldState,
                          std::unique_ptr<CStateData> newState, bool audioRebuild) override
    {
        // The texts are copied before the states are moved on below; after the moves both pointers
        // are empty.
        changes.push_back({static_cast<CEditStateData*>(oldState.get())->m_text,
                           static_cast<CEditStateData*>(newState.get())->m_text});
        CSchematicWnd::RecordDataChange(component, std::move(oldState), std::move(newState),
                                        audioRebuild);
    }
    // Old text first, new text second, in the order recorded.
    std::vector<std::pair<std::string, std::string>> changes;
};

class InPlaceEdit : public testsupport::WindowLayerTest
{
protected:
    // The two windows do not overlap, so a click in the second one always lands outside the
    // schematic. Pointing the synth at the recording window is what lets a commit reach
    // RecordDataChange.
    InPlaceEdit()
    {
        window.Create("schematic", platform::kWsVisible, 0, 0, 400, 300, 0);
        other.Create("other", platform::kWsVisible, {500, 0, 600, 100}, 0);
        schematic.synth.m_schematicWnd = &window;
        schematic.root->m_zoom = 10;
    }
    // Runs before any member is destroyed, so the synth lets go of the window while both still
    // exist.
    ~InPlaceEdit() override { schematic.synth.m_schematicWnd = nullptr; }

    // The text is set before the watcher is linked, so the trigger that setting it causes is not
    // counted and each test starts with an empty list.
    CInstAllEdit* AddEdit(int typeId, const std::string& text)
    {
        auto* edit = static_cast<CInstAllEdit*>(CreateInstById(typeId, schematic.root, {0, 0}));
        schematic.root->m_content->AddComponent(edit);
        edit->SetDisplayText(text);
        watcher = schematic.Add(1, 0, kCtString);
        schematic.Link(edit, 0, watcher, 0);
        return edit;
    }

    // A press on the text box (left of an Int edit's drag handle); the edit it opened.
    CEditAutoClose* Open(CInstAllEdit* edit)
    {
        // The point is in grid units and the last argument is the zoom, which must match the
        // root's zoom of 10. Callers check the result for null before using it.
        CMouseEventInfo press(kMouseLeftDown, {3, 1}, 10);
        edit->OnMouse(press);
        return edit->GetInPlaceEdit();
    }

    // Characters go straight to the window procedure, without the focus or key injection. The cast
    // to uint8_t keeps bytes above 127 from being sign-extended into the message parameter.
    void Type(platform::Window& target, const std::string& text)
    {
        for (char c : text)
            target.WindowProc(platform::kWmChar, uint8_t(c), 0);
    }

    // Declared before the schematic and so destroyed after it.
    RecordingSchematic window;
    testsupport::RecordingWindow other;
    TestSchematic schematic;
    RecordingInst* watcher = nullptr;
};

TEST_F(InPlaceEdit, OpensOverTheEditAreaWithTheTextSelected)
{
    CInstAllEdit* edit = AddEdit(CInstAllEdit::kStringTypeId, "hello");
    CEditAutoClose* control = Open(edit);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->Exists());
    // At zoom 10 the area spans 12.5 to 107.5 across and 0 to 20 down; the control lies at least
    // one pixel inside it on each side.
    EXPECT_EQ(control->GetParent(), window.GetHandle());
    // Edit area (1.25, 0, 9.5, 2) at zoom 10.
    EXPECT_EQ(control->GetRect(), (platform::WindowRect{14, 1, 106, 19}));
    EXPECT_TRUE(control->HasFocus());
    EXPECT_EQ(control->GetText(), "hello");
    EXPECT_EQ(control->GetModel().GetSelectionStart(), 0u);
    EXPECT_EQ(control->GetModel().GetSelectionEnd(), 5u);
    EXPECT_EQ(control->GetBackgroundColour(), 0xFFFFFFDCu);
    // The style's alpha byte is forced to full before comparing, since the control reports an
    // opaque colour.
    EXPECT_EQ(control->GetTextColour(),
              GetSchematicSetting(kStyleColorEditPrimitiveEditActiveText)->colour | 0xFF000000u);
    EXPECT_TRUE(watcher->triggers.empty()) << "opening changes nothing";
}

// The shown text reads back as 1234570, so writing it to the component on opening would shift the
// value by 3.
TEST_F(InPlaceEdit, OpeningKeepsAFloatThatItsShownTextRounds)
{
    CInstAllEdit* edit = AddEdit(CInstAllEdit::kFloatTypeId, "1234567");
    EXPECT_EQ(edit->GetFloatValue(), 1234567.0f);
    CEditAutoClose* control = Open(edit);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetText(), "1.23457e+006");
    EXPECT_EQ(edit->GetFloatValue(), 1234567.0f);
    EXPECT_TRUE(watcher->triggers.empty());
}

TEST_F(InPlaceEdit, TypingAppliesAndAClickElsewhereRecordsOneChange)
{
    CInstAllEdit* edit = AddEdit(CInstAllEdit::kIntTypeId, "5");
    CEditAutoClose* control = Open(edit);
    ASSERT_NE(control, nullptr);
    // The first character replaces the selected "5", and each of the three is applied at once,
    // hence three triggers before any commit.
    Type(*control, "4*3");
    EXPECT_EQ(edit->GetIntValue(), 12);
    EXPECT_EQ(watcher->triggers.size(), 3u);

    System().InjectMouseButton(platform::MouseButton::Left, true, other.ClientToScreen({5, 5}));
    System().InjectMouseButton(platform::MouseButton::Left, false, other.ClientToScreen({5, 5}));
    Pump();
    EXPECT_FALSE(control->IsShown());
    ASSERT_EQ(window.changes.size(), 1u);
    // The change holds the expression as typed, not its result 12.
    EXPECT_EQ(window.changes[0], (std::pair<std::string, std::string>{"5", "4*3"}));
    // Recording applies the text again without triggering.
    EXPECT_EQ(watcher->triggers.size(), 3u);
    EXPECT_EQ(edit->GetDisplayText(), "12");
}

TEST_F(InPlaceEdit, EscapeRestoresTheTextAndRecordsNothing)
{
    CInstAllEdit* edit = AddEdit(CInstAllEdit::kStringTypeId, "keep");
    CEditAutoClose* control = Open(edit);
    ASSERT_NE(control, nullptr);
    // Typing has already changed the component, so Escape has to write the old text back rather
    // than just close the control.
    Type(*control, "new");
    EXPECT_EQ(edit->GetDisplayText(), "new");
    control->WindowProc(platform::kWmKeyDown, platform::kVkEscape, 0);
    EXPECT_EQ(edit->GetDisplayText(), "keep");
    EXPECT_FALSE(control->IsShown());
    EXPECT_TRUE(window.changes.empty());
}

// A press on a Boolean edit inverts and records in one go, with no in-place control and no later
// commit.
TEST_F(InPlaceEdit, BooleanClickRecordsItsChange)
{
    CInstAllEdit* edit = AddEdit(CInstAllEdit::kBooleanTypeId, "False");
    CMouseEventInfo press(kMouseLeftDown, {2, 1}, 10);
    edit->OnMouse(press);
    ASSERT_EQ(window.changes.size(), 1u);
    EXPECT_EQ(window.changes[0], (std::pair<std::string, std::string>{"False", "True"}));
    EXPECT_TRUE(edit->GetBoolValue());
    EXPECT_EQ(watcher->triggers.size(), 1u);
}

} // namespace
