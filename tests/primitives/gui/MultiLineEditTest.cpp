// The multi-line edit: its text read as every value type, the MIDI description, the body's
// resize rule, the stored record at the versions named and under the retired type id, and the
// undoable edit committed from its editing window over the schematic.

#include "FrontPanelBench.h"

#include "TextAnswersAcrossThreads.h"
#include "editor/code/MultiLineEditor.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/support/undo/UndoList.h"
#include "engine/AudioEngineLock.h"
#include "engine/MidiMessage.h"
#include "graph/InstCustom.h"
#include "platform/AudioThread.h"
#include "platform/draw/Pen.h"
#include "platform/ui/WindowMessages.h"
#include "primitives/gui/InstMultiLineEdit.h"
#include "primitives/gui/draw/PaintTool.h"
#include "primitives/gui/draw/StyleParsers.h"
#include "style/SchematicStyle.h"
#include "support/CommaLocale.h"
#include "support/RebuildCounter.h"

#include <thread>

namespace multi_line_edit_test
{

// The base order matters: ManualWindowLayer is constructed before the bench and destroyed after
// it, so whatever the layer sets up is there for the whole life of the components.
class MultiLineEdit : protected ManualWindowLayer, public FrontPanelBench
{
protected:
    MultiLineEdit()
    {
        edit = static_cast<CInstMultiLineEdit*>(Make(CInstMultiLineEdit::kTypeId));
        // Feed hands back the source linked to input 0. Keeping it lets a test change the value
        // later without linking again; the edit starts from an empty text.
        text = Feed(edit, 0, S(""));
        editWatcher = Watch(edit);
    }
    // Storing the new value in the source does not reach the edit by itself; the trigger on input
    // 0 makes the edit read it. Each call takes a new pass id. A text equal to the current one
    // sends no trigger on to editWatcher.
    void SetText(const std::string& value)
    {
        text->value.s = value;
        edit->L2R_TriggerId(edit->NewPassId(), 0);
    }

    CInstMultiLineEdit* edit;
    ValueSource* text;
    RecordingInst* editWatcher;
};

TEST_F(MultiLineEdit, LinesAndCommasAreTheParts)
{
    // The comma and the CR LF both separate parts, giving 1, 2 and 3, and the space before 2 is
    // dropped. A point takes the first two parts. An area takes four and reads the missing height
    // as 0, while the string answer keeps the text exactly as set.
    SetText("1, 2\r\n3");
    EXPECT_EQ(*edit->R2L_GetFloatArray(0, 0), (CInst::FloatArray{1, 2, 3}));
    EXPECT_EQ(*edit->R2L_GetIntArray(0, 0), (CInst::IntArray{1, 2, 3}));
    EXPECT_EQ(*edit->R2L_GetStringArray(0, 0), (CInst::StringArray{"1", "2", "3"}));
    EXPECT_EQ(edit->R2L_GetPoint(0, 0), (platform::PointF{1, 2}));
    EXPECT_EQ(*edit->R2L_GetArea(0, 0), (platform::RectF{1, 2, 3, 0}));
    EXPECT_EQ(edit->R2L_GetString(0, 0), "1, 2\r\n3");

    SetText("4\n5");
    EXPECT_EQ(*edit->R2L_GetFloatArray(0, 0), (CInst::FloatArray{4, 5}))
        << "a new text makes the cached arrays stale; bare line feeds break lines too";
}

TEST_F(MultiLineEdit, NumbersReadWithThePointWhateverTheProcessLocale)
{
    // The answers are copied out while the comma locale is active and compared after it is gone,
    // so the locale bears on the parsing and not on the checks. penWidth stays 0 when no tool or
    // pen comes back, which makes the last check fail without reading through a null pointer.
    CInst::FloatArray values;
    platform::RectF area;
    float penWidth = 0;
    {
        ScopedCommaLocale comma;
        ASSERT_TRUE(ScopedCommaLocale::Active());
        SetText("1.5\r\n2.25\r\n-0.75\r\n4");
        values = *edit->R2L_GetFloatArray(0, 0);
        area = *edit->R2L_GetArea(0, 0);
        SetText("Red, 1.5");
        CPaintTool* tool = edit->R2L_GetPaintTool(0, 0);
        if (tool != nullptr && tool->GetPen() != nullptr)
            penWidth = tool->GetPen()->GetWidth();
    }
    EXPECT_EQ(values, (CInst::FloatArray{1.5f, 2.25f, -0.75f, 4}));
    EXPECT_EQ(area, (platform::RectF{1.5f, 2.25f, -0.75f, 4}));
    EXPECT_EQ(penWidth, 1.5f);
}

TEST_F(MultiLineEdit, TwoThreadsWalkTheAnswersTheyWereGivenWhileTheTextChanges)
{
    // The callback routes each change through SetText, so the text changes by a trigger on the
    // input, as it would from a linked component.
    text_answers::ExpectWholeAnswersWhileTheTextChanges(*edit, [this](const std::string& value)
                                                        { SetText(value); });
}

struct BooleanCase
{
    const char* text;
    bool value;
};

TEST_F(MultiLineEdit, BooleanWords)
{
    // The match is on the whole text and nothing is trimmed: "yes" is true but " yes" is false.
    // Both "T" and "TRUE" count, whereas the number "1" does not.
    const BooleanCase cases[] = {{"yes", true}, {" yes", false}, {"on", true},
                                 {"T", true},   {"y", true},     {"TRUE", true},
                                 {"1", false},  {"off", false},  {"", false}};
    for (const BooleanCase& c : cases)
    {
        SetText(c.text);
        EXPECT_EQ(edit->R2L_GetBoolean(0, 0), c.value) << "'" << c.text << "'";
    }
}

TEST_F(MultiLineEdit, PointArraysSplitAtSemicolonsAndLines)
{
    // Semicolons and line breaks end a point, commas part its coordinates, and the spaces around 3
    // and 4 are ignored, so the text gives three points.
    SetText("1,2; 3 , 4\r\n5,6");
    EXPECT_EQ(*edit->R2L_GetPointArray(0, 0), (CInst::PointArray{{1, 2}, {3, 4}, {5, 6}}));
}

TEST_F(MultiLineEdit, FontsNeedAFaceAndASize)
{
    // A face without a size is not enough, so even the face is dropped and Arial comes back, at
    // size 8 for a second argument of 8. With a size given, that argument scales it: 12 times 2 is
    // 24. Style 3 is bold (1) plus italic (2).
    SetText("Tahoma");
    platform::Font* font = edit->R2L_GetFont(0, 8, 0);
    EXPECT_EQ(font->GetFamily().GetFamilyName(), "Arial");
    EXPECT_EQ(font->GetSize(), 8);
    SetText("Tahoma, 12, bold italic");
    font = edit->R2L_GetFont(0, 2, 0);
    EXPECT_EQ(font->GetFamily().GetFamilyName(), "Tahoma");
    EXPECT_EQ(font->GetSize(), 24);
    EXPECT_EQ(font->GetStyle(), 3);
}

TEST_F(MultiLineEdit, StringFormatsFromNumbersOrWords)
{
    // The words may be shortened and in either case. NOWRAP is flag 4096 and vert is flag 2, and
    // the flags add up within the first part; the second part is the alignment and the third the
    // line alignment. As numbers, "1, 2, 1" reads in the same order, where 2 is Far.
    SetText("NOWRAP vert, far, cent");
    platform::StringFormat* format = edit->R2L_GetStringFormat(0, 0);
    EXPECT_EQ(format->GetFormatFlags(), 4096 + 2);
    EXPECT_EQ(format->GetAlignment(), platform::StringAlignment::Far);
    EXPECT_EQ(format->GetLineAlignment(), platform::StringAlignment::Center);
    SetText("1, 2, 1");
    format = edit->R2L_GetStringFormat(0, 0);
    EXPECT_EQ(format->GetFormatFlags(), 1);
    EXPECT_EQ(format->GetAlignment(), platform::StringAlignment::Far);
}

TEST_F(MultiLineEdit, ColoursAndPaintToolsUseTheStyleParsers)
{
    SetText("128, 255, 0, 0");
    // The expected colour is parsed from the same text, which ties the edit to the shared parser
    // and not to a fixed number.
    EXPECT_EQ(edit->R2L_GetColor(0, 0)->GetValue(), ParseColorText("128, 255, 0, 0"));
    EXPECT_NE(edit->R2L_GetPaintTool(0, 0), nullptr);
}

TEST_F(MultiLineEdit, MidiMessagesAreDescribed)
{
    // The low half of the status byte is the channel counted from 0, so 0x99 is a note on for
    // channel 10. For the bend, the text shows the second data byte, 64. The 0xA0 message leaves
    // the text as it was and sends no trigger, hence two triggers for three messages.
    edit->L2R_MidiEvent(edit->NewPassId(), CMidiMessage::FromShortMessage(0x99, 60, 100), 0);
    EXPECT_EQ(edit->GetText(), "NOTEON note=60 vel=100 ch=10");
    edit->L2R_MidiEvent(edit->NewPassId(), CMidiMessage::FromShortMessage(0xE0, 0, 64), 0);
    EXPECT_EQ(edit->GetText(), "PBEND bend=64 ch=1");
    edit->L2R_MidiEvent(edit->NewPassId(), CMidiMessage::FromShortMessage(0xA0, 1, 2), 0);
    EXPECT_EQ(edit->GetText(), "PBEND bend=64 ch=1") << "polyphonic aftertouch has no text";
    EXPECT_EQ(editWatcher->triggers.size(), 2u);
    EXPECT_TRUE(edit->IsMidiDeferred());
}

TEST_F(MultiLineEdit, TheSameTextTriggersNothing)
{
    SetText("a");
    SetText("a");
    EXPECT_EQ(editWatcher->triggers.size(), 1u);
}

TEST_F(MultiLineEdit, ResizingKeepsAtLeastOneByTwo)
{
    // The size kept is smaller than the one asked for, by 4 across and 2 down, in whole numbers:
    // 20.4 gives 16 and 12.6 gives 11. {3, 1} would go below zero and stops at 1 by 2. {20, 13}
    // leads to 16 by 11 again, so Resize returns false for no change.
    EXPECT_TRUE(edit->Resize({3, 1}));
    EXPECT_EQ(edit->GetWidth(), 1);
    EXPECT_EQ(edit->GetHeight(), 2);
    EXPECT_EQ(edit->GetOutput(0)->m_xOffset, 3);
    EXPECT_TRUE(edit->Resize({20.4f, 12.6f}));
    EXPECT_EQ(edit->GetWidth(), 16);
    EXPECT_EQ(edit->GetHeight(), 11);
    EXPECT_FALSE(edit->Resize({20, 13}));
    EXPECT_TRUE(edit->HasBodyControl());
}

TEST_F(MultiLineEdit, TheRecordSavesBackByteForByte)
{
    // The size is two little-endian floats: 0x41400000 is 12 and 0x40800000 is 4. A length byte
    // precedes the text, and a 32-bit count precedes the marker pairs.
    const std::vector<uint8_t> record = {
        0, 0,   0x40, 0x41, 0, 0, 0x80, 0x40,             // width 12, height 4
        3, 'a', 'b',  'c',                                // text
        1, 0,   0,    0,    2, 0, 0,    0,    5, 0, 0, 0, // one marker: line 2, value 5
    };
    LoadData(edit, record, 160);
    EXPECT_EQ(edit->GetWidth(), 12);
    EXPECT_EQ(edit->GetHeight(), 4);
    EXPECT_EQ(edit->GetText(), "abc");
    EXPECT_EQ(edit->GetState().markers, (std::map<int32_t, int32_t>{{2, 5}}));
    EXPECT_EQ(SaveData(edit), record);
}

TEST_F(MultiLineEdit, OlderRecordsCarryMarkerListsOrNone)
{
    LoadData(edit, {0, 0, 0x40, 0x41, 0, 0, 0x80, 0x40, 1, 'x', 3, 0, 0,
                    0, 0, 0,    0,    0, 7, 0,    0,    0, 0,   0, 0, 0},
             150);
    EXPECT_EQ(edit->GetState().markers, (std::map<int32_t, int32_t>{{1, 7}}));
    // A version 140 record ends after the text. Loading it into the same edit must also drop the
    // marker left by the load before.
    LoadData(edit, {0, 0, 0x40, 0x41, 0, 0, 0x80, 0x40, 1, 'y'}, 140);
    EXPECT_EQ(edit->GetText(), "y");
    EXPECT_TRUE(edit->GetState().markers.empty());
}

TEST_F(MultiLineEdit, TheRetiredTypeIdLoadsTheTextOnly)
{
    // The edit remembers the id it was created with, 25, but reports the current one, 236. Its
    // record has no size, so the width and height keep their defaults of 10 and 14.
    auto* retired = static_cast<CInstMultiLineEdit*>(Make(CInstMultiLineEdit::kRetiredTypeId));
    EXPECT_EQ(retired->GetCreatedTypeId(), 25);
    EXPECT_EQ(retired->GetTypeId(), 236);
    LoadData(retired, {5, 'h', 'e', 'l', 'l', 'o'}, 100);
    EXPECT_EQ(retired->GetText(), "hello");
    EXPECT_EQ(retired->GetWidth(), 10);
    EXPECT_EQ(retired->GetHeight(), 14);
}

TEST_F(MultiLineEdit, EditorColoursComeFromTheMultiLineStyleGroup)
{
    EXPECT_EQ(edit->GetColor(0), GetSchematicSetting(kStyleMultiLineGroup)->colour);
    EXPECT_EQ(edit->GetColor(25), GetSchematicSetting(kStyleMultiLineGroup + 25)->colour);
    // Indices 0 to 25 have a style; one past either end gives opaque red.
    EXPECT_EQ(edit->GetColor(26), 0xFFFF0000u);
    EXPECT_EQ(edit->GetColor(-1), 0xFFFF0000u);
}

TEST_F(MultiLineEdit, LineColoursPairEachBackgroundWithItsForeground)
{
    // The group lists the line backgrounds (365 to 370) before their foregrounds (371 to
    // 375); the editor asks for them in pairs.
    const struct
    {
        int index;
        int32_t styleId;
    } cases[] = {{0, 350},  {13, 363}, {16, 366}, {17, 371}, {18, 367}, {19, 372},
                 {20, 368}, {21, 373}, {22, 369}, {23, 374}, {24, 370}, {25, 375}};
    // Up to index 13 the style is 350 plus the index. From 16 on, even indices walk the
    // backgrounds and odd ones the foregrounds: 20 is 366 + 2 = 368, and its partner 21 is 371 + 2
    // = 373.
    for (const auto& c : cases)
        EXPECT_EQ(edit->GetColor(c.index), GetSchematicColour(c.styleId)) << c.index;
    // The error line's text keeps the editor's own colour: no colour of its own by default.
    EXPECT_EQ(edit->GetColor(17) >> 24, 0u);
}

// Editing over the schematic window ------------------------------------------------------------

class MultiLineEditing : public MultiLineEdit
{
protected:
    MultiLineEditing()
    {
        schematic.synth.m_undoList = &undo;
        window.AttachEngine(&schematic.synth);
        window.Create("schematic", platform::kWsVisible, 0, 0, 400, 300, 0);
        other.Create("other", platform::kWsVisible, {500, 0, 600, 100}, 0);
        schematic.root->m_zoom = 10;
        edit->m_x = 2;
        edit->m_y = 3;
        SetText("first");
        // Setting the first text has already triggered the watcher; clearing that lets the tests
        // count only what the editing sends.
        editWatcher->triggers.clear();
    }
    ~MultiLineEditing() override
    {
        // The undo list and the window are members of this class and go before the base's synth
        // does, so the synth must let go of both pointers first.
        schematic.synth.m_undoList = nullptr;
        schematic.synth.m_schematicWnd = nullptr;
    }
    static platform::WindowSystem& System() { return platform::WindowSystem::Get(); }
    // Presses and releases the button inside the other window, away from the editor, then pumps
    // the messages so that the editor has dealt with the click before the test goes on.
    void ClickOther()
    {
        System().InjectMouseButton(platform::MouseButton::Left, true, other.ClientToScreen({5, 5}));
        System().InjectMouseButton(platform::MouseButton::Left, false,
                                   other.ClientToScreen({5, 5}));
        Pump();
    }

    CSchematicWnd window;
    platform::Window other;
    CUndoList undo{[] { return true; }};
};

TEST_F(MultiLineEditing, APressOpensTheEditorOverTheEditArea)
{
    CMouseEventInfo press(kMouseLeftDown, {4, 4}, 10);
    edit->OnMouse(press);
    CMultiLineEditor& editor = edit->GetEditingEditor();
    ASSERT_TRUE(editor.HasWindow());
    EXPECT_EQ(editor.GetParent(), window.GetHandle());
    // The edit area (1, 0, 10, 14) at (2, 3) and zoom 10.
    EXPECT_EQ(editor.GetRect(), (platform::WindowRect{30, 30, 130, 170}));
    EXPECT_TRUE(editor.HasFocus());
    EXPECT_EQ(editor.GetText(), "first");
}

TEST_F(MultiLineEditing, TypingReportsAndAClickElsewhereCommitsOneUndoableEdit)
{
    CMouseEventInfo press(kMouseLeftDown, {4, 4}, 10);
    edit->OnMouse(press);
    CMultiLineEditor& editor = edit->GetEditingEditor();
    for (char c : std::string("xy"))
        editor.WindowProc(platform::kWmChar, uint8_t(c), 0);
    EXPECT_EQ(editWatcher->triggers.size(), 2u);
    // The resulting text is read back, not spelled out, so the test does not depend on where the
    // typed characters land.
    const std::string typed = edit->GetText();
    EXPECT_NE(typed, "first");

    text->value.s = "from the input";
    edit->L2R_TriggerId(edit->NewPassId(), 0);
    EXPECT_EQ(edit->GetText(), typed) << "the input waits while the editor is open";

    ClickOther();
    EXPECT_FALSE(editor.IsShown());
    // Both characters form one step: a single undo returns to the text from before the press, and
    // the text offered by the input meanwhile appears in neither direction.
    ASSERT_TRUE(undo.CanUndo());
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(edit->GetText(), "first");
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(edit->GetText(), typed);
}

// A block's trigger reads whether the editor is open from what the GUI thread found, never from
// the editor's window: it waits while the edit is open and replaces the text once it is over.
TEST_F(MultiLineEditing, ABlocksTriggerWaitsWhileTheEditorIsOpen)
{
    // Runs the trigger on a thread marked as the audio thread and holding the engine lock. The
    // join ends it before the next check, so nothing here runs at the same time as the GUI steps.
    auto blockTrigger = [this]
    {
        std::thread block(
            [this]
            {
                platform::AudioThreadScope audio;
                AudioEngineGuard lock;
                edit->L2R_TriggerId(edit->NewPassId(), 0);
            });
        block.join();
    };
    CMouseEventInfo press(kMouseLeftDown, {4, 4}, 10);
    edit->OnMouse(press);
    ASSERT_TRUE(edit->GetEditingEditor().IsShown());
    text->value.s = "from a block";
    blockTrigger();
    EXPECT_EQ(edit->GetText(), "first");

    ClickOther();
    // The source still holds the same value; with the editor closed, a new trigger makes the edit
    // take it.
    blockTrigger();
    EXPECT_EQ(edit->GetText(), "from a block");
}

// The text of a multi-line edit may feed code: the edit, its undo and its redo each rebuild the
// audio code.
TEST_F(MultiLineEditing, TheCommittedEditItsUndoAndItsRedoRebuildTheAudioCode)
{
    RebuildCounter counter(&schematic.synth);
    CMouseEventInfo press(kMouseLeftDown, {4, 4}, 10);
    edit->OnMouse(press);
    edit->GetEditingEditor().WindowProc(platform::kWmChar, uint8_t('x'), 0);
    ClickOther();
    // Typing and committing together cost one rebuild; undo and redo then add one each.
    EXPECT_EQ(counter.count, 1);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(counter.count, 2);
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(counter.count, 3);
}

} // namespace multi_line_edit_test
