// The script component's code editor on the offscreen window layer: opening it over the code
// pane, edits restarting the script, a finished edit recorded for undo, the context menu with
// its callback templates and snippets, its commands, and the colours the editors ask for.

#include "ScriptComponentFixture.h"

#include "editor/code/MultiLineEditor.h"
#include "editor/code/TextBody.h"
#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"
#include "platform/Log.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/ShellOpen.h"
#include "platform/ui/OffscreenResponder.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "script/classes/ScriptRubyEdit.h"
#include "style/SchematicStyle.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

// Stands in as the synth's schematic window, so that tests can see which code changes reach the
// undo recording. It counts them and keeps both texts, then lets the real window record the change
// as usual.
class RecordingSchematic : public CSchematicWnd
{
public:
    void RecordDataChange(CInst* component, std::unique_ptr<CStateData> oldState,
                          std::unique_ptr<CStateData> newState, bool audioRebuild) override
    {
        ++recorded;
        // Both texts are copied before the base call, because the moves below give up the two
        // states.
        lastOld = dynamic_cast<CMultiLineStateData*>(oldState.get())->text;
        lastNew = dynamic_cast<CMultiLineStateData*>(newState.get())->text;
        CSchematicWnd::RecordDataChange(component, std::move(oldState), std::move(newState),
                                        audioRebuild);
    }
    int recorded = 0;
    std::string lastOld;
    std::string lastNew;
};

// Reads in binary, so line ends compare exactly as they were written. A file that cannot be opened
// gives an empty string rather than an error.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Creates the parent folders first, since an output stream does not make them. The stream is a
// temporary that closes at the end of its statement, so the file is complete on return.
void WriteSnippetFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A state that is not a CMultiLineStateData, used to show that SetData passes over kinds it does
// not know.
struct OtherState : CStateData
{
    CStateData* Clone() override { return new OtherState; }
};

// Defines `event`, so a script with this code has the Event callback. A test that replaces the
// code can check that the callback is gone.
constexpr const char* kEventCode = "def event(i, v)\nend\n";

// Gives each test a schematic window that the synth knows, user folders of its own and a GUI
// thread scope driven by the fixture's clock. The window system, the responder and the message
// boxes are shared by the whole process, so the constructor clears them before the window is made.
class ScriptCodeEditorTest : public ScriptComponentTest
{
protected:
    ScriptCodeEditorTest()
    {
        platform::WindowSystem::Get().Reset();
        platform::OffscreenResponder::Get().Reset();
        platform::TakeRecordedMessageBoxes();
        EXPECT_TRUE(window.Create("schematic", platform::kWsVisible, 0, 0, 800, 600, 0));
        synth.m_schematicWnd = &window;
        // One schematic unit is 8 pixels from here on. The pixel positions and the font size
        // expected in the tests follow from this.
        root->m_zoom = 8;
    }
    ~ScriptCodeEditorTest() override
    {
        // The window is a member and is destroyed before the base fixture, so the synth must let
        // go of its pointer first.
        synth.m_schematicWnd = nullptr;
        window.Destroy();
        platform::OffscreenResponder::Get().Reset();
        platform::WindowSystem::Get().Reset();
    }

    // A script at (0, 0): its code pane is (1, 0, W, H - P) with the status pane under it.
    CInstRubyEdit* AddCodeScript(const std::string& code = kEventCode)
    {
        return AddScript({{kCtFloat, "a"}}, {}, code);
    }

    // Sends the character message straight to the editor's window procedure, so the edit takes the
    // keyboard's path instead of InsertText.
    void Type(CMultiLineEditor& editor, char character)
    {
        editor.WindowProc(platform::kWmChar, static_cast<uint64_t>(character), 0);
    }

    // Members are destroyed in reverse order: the window goes first, then the GUI thread scope,
    // and the user folders last.
    ScopedUserFolders folders;
    platform::ManualGuiThreadScope scope{clock};
    RecordingSchematic window;
};

TEST_F(ScriptCodeEditorTest, OpensOverTheCodePaneWithTheCodeAndTheFocus)
{
    CInstRubyEdit* script = AddCodeScript();
    root->m_viewOriginX = 4;
    root->m_viewOriginY = 2;
    ASSERT_TRUE(script->OpenCodeEditor(nullptr));
    CMultiLineEditor& editor = script->GetCodeEditor();
    EXPECT_TRUE(script->IsCodeEditorOpen());
    EXPECT_EQ(editor.GetParent(), window.GetHandle());
    // The pane (1, 0, W, H - P) at zoom 8, moved by the view's offset and inset by a pixel.
    const auto right = static_cast<int32_t>((script->GetBodyWidth() + 1) * 8);
    const auto bottom =
        static_cast<int32_t>((script->GetBodyHeight() - script->GetStatusPaneHeight()) * 8);
    // The view's offset is subtracted and the inset goes inwards on each side: left is 8 - 4 + 1 =
    // 5 and top is 0 - 2 + 1 = -1. A negative top is right here, as the view is scrolled past the
    // pane's edge.
    EXPECT_EQ(editor.GetRect(),
              (platform::WindowRect{8 - 4 + 1, -2 + 1, right - 4 - 1, bottom - 2 - 1}));
    EXPECT_TRUE(editor.HasFocus());
    EXPECT_EQ(editor.GetText(), kEventCode);
    // Open already: nothing more.
    EXPECT_FALSE(script->OpenCodeEditor(nullptr));
}

TEST_F(ScriptCodeEditorTest, APointInThePanePutsTheCaretThere)
{
    CInstRubyEdit* script = AddCodeScript("a = 1\nb = 2\nc = 3\n");
    const platform::PointF point{3, 4.5f};
    ASSERT_TRUE(script->OpenCodeEditor(&point));
    // 4.5 units down at zoom 8, in the window that starts a pixel below the pane's top.
    CMultiLineEditor& editor = script->GetCodeEditor();
    const auto line = static_cast<int32_t>((4.5f * 8 - 1) / editor.GetLineHeight());
    ASSERT_GT(line, 0);
    // The text ends in a newline, so there is an empty fourth line with index 3, the last one the
    // caret can reach.
    EXPECT_EQ(editor.GetCaret().line, std::min(line, 3));
}

TEST_F(ScriptCodeEditorTest, WithoutASchematicWindowNothingOpens)
{
    CInstRubyEdit* script = AddCodeScript();
    synth.m_schematicWnd = nullptr;
    EXPECT_FALSE(script->OpenCodeEditor(nullptr));
    EXPECT_FALSE(script->IsCodeEditorOpen());
}

TEST_F(ScriptCodeEditorTest, EveryChangeBecomesTheCodeAndRestartsTheScript)
{
    CInstRubyEdit* script = AddCodeScript("");
    ASSERT_TRUE(script->OpenCodeEditor(nullptr));
    CMultiLineEditor& editor = script->GetCodeEditor();
    // The edit is still open after this call. The code and the running script have to follow at
    // once, without waiting for the editor to lose the focus.
    editor.InsertText("def init\n@started = 7\nend\n");
    EXPECT_EQ(script->GetCode(), "def init\n@started = 7\nend\n");
    EXPECT_EQ(Inspect(script, "@started"), "7");
    EXPECT_TRUE(script->HasCallback(ScriptCallback::Init));
}

TEST_F(ScriptCodeEditorTest, AFinishedEditIsRecordedOnceAndTheViewShowsIt)
{
    CInstRubyEdit* script = AddCodeScript();
    ASSERT_TRUE(script->OpenCodeEditor(nullptr));
    CMultiLineEditor& editor = script->GetCodeEditor();
    editor.SetSelection({0, 0}, {0, 0});
    Type(editor, '#');
    // Moving the focus to the schematic window is what ends the edit. The editor closes and the
    // change is recorded once, from the text at opening to the text now.
    window.SetFocus();
    EXPECT_EQ(window.recorded, 1);
    EXPECT_EQ(window.lastOld, kEventCode);
    EXPECT_EQ(window.lastNew, std::string("#") + kEventCode);
    EXPECT_FALSE(script->IsCodeEditorOpen());
    EXPECT_EQ(script->GetCodeView().GetText(), std::string("#") + kEventCode);
    // The next edit opens the window anew.
    EXPECT_TRUE(script->OpenCodeEditor(nullptr));
    EXPECT_TRUE(script->GetCodeEditor().HasFocus());
}

TEST_F(ScriptCodeEditorTest, AnEditWithoutChangesRecordsNothing)
{
    CInstRubyEdit* script = AddCodeScript();
    ASSERT_TRUE(script->OpenCodeEditor(nullptr));
    // The focus leaves as in a real edit, but the text is the same as at opening, so the editor
    // closes without an undo step.
    window.SetFocus();
    EXPECT_EQ(window.recorded, 0);
    EXPECT_FALSE(script->IsCodeEditorOpen());
}

TEST_F(ScriptCodeEditorTest, SetDataTakesTheStateAndRestartsTheScript)
{
    CInstRubyEdit* script = AddCodeScript();
    CMultiLineStateData state;
    state.text = "def init\n@x = 3\nend\n";
    // A marker and a first line are set besides the text, so that the comparison below covers the
    // whole state and not just the code.
    state.markers = {{1, 0x100}};
    state.firstLine = 1;
    script->SetData(&state);
    const CMultiLineStateData code = script->GetCodeState();
    EXPECT_TRUE(code.IsSameAs(state));
    EXPECT_EQ(Inspect(script, "@x"), "3");
    // The old code defined `event` and the new one does not, so the restart must drop callbacks
    // that the current code lacks.
    EXPECT_FALSE(script->HasCallback(ScriptCallback::Event));
    // The editor was not opened in this test, yet it holds the new text, as does the view.
    EXPECT_EQ(script->GetCodeEditor().GetText(), state.text);
    EXPECT_EQ(script->GetCodeView().GetText(), state.text);
    EXPECT_EQ(script->GetCodeView().GetFirstVisibleLine(), 1);
    // Other kinds of state are ignored.
    OtherState other;
    script->SetData(&other);
    script->SetData(nullptr);
    EXPECT_EQ(script->GetCode(), state.text);
}

TEST_F(ScriptCodeEditorTest, TheScriptColoursTheViewOnceAfterEachChange)
{
    // The script's own `parse` method supplies the colouring and counts its runs in @parses, which
    // lets the test see when the view asks for it.
    CInstRubyEdit* script = AddCodeScript(R"(def parse(text, format)
  @parses = (@parses || 0) + 1
  format.newLine
  format.addSection(0, 2, :keyword)
  format.endLine(5)
end
)");
    CMultiLineEditor& view = script->GetCodeView();
    ASSERT_FALSE(view.GetLineSpans().empty());
    EXPECT_EQ(view.GetLineSpans()[0].front().style, 3);
    // The code has not changed since the last call, so this must not run `parse` again and the
    // count stays at 1.
    script->GetCodeView();
    EXPECT_EQ(Inspect(script, "@parses"), "1");
    // The extra newline makes the code differ. @parses keeps its value over the change, so the one
    // new run takes it from 1 to 2.
    script->SetCode(script->GetCode() + "\n");
    script->GetCodeView();
    EXPECT_EQ(Inspect(script, "@parses"), "2");
    EXPECT_EQ(script->GetCodeView().GetText(), script->GetCode());
}

TEST_F(ScriptCodeEditorTest, ThePaneOpensTheEditorOnAPressAndScrollsTheCodeOnTheWheel)
{
    // Forty lines leave the view room to scroll by the six lines expected below.
    std::string code;
    for (int i = 0; i < 40; ++i)
        code += "x = " + std::to_string(i) + "\n";
    CInstRubyEdit* script = AddCodeScript(code);
    // The body draws the code view into the pane.
    platform::Bitmap surface(400, 300);
    platform::Graphics graphics(&surface);
    script->DrawBody(&graphics, {float(script->m_x), float(script->m_y)}, 8, nullptr, 0);
    EXPECT_TRUE(script->GetCodeView().HasPicture());

    CMouseEventInfo wheel(kMouseWheel, {float(script->m_x) + 5, float(script->m_y) + 2}, 8);
    wheel.m_wheel = -2;
    script->OnMouse(wheel);
    EXPECT_TRUE(wheel.m_claimed);
    EXPECT_EQ(script->GetCodeView().GetFirstVisibleLine(), 6);

    // The press is at the same point as the wheel, 5 units right and 2 down from the script's
    // corner, which lies inside the code pane.
    CMouseEventInfo press(kMouseLeftDown, {float(script->m_x) + 5, float(script->m_y) + 2}, 8);
    script->OnMouse(press);
    EXPECT_TRUE(press.m_handled);
    EXPECT_TRUE(script->IsCodeEditorOpen());
}

TEST_F(ScriptCodeEditorTest, TheWheelScrollsTheViewAndRemembersTheFirstLine)
{
    std::string code;
    for (int i = 0; i < 40; ++i)
        code += "x = " + std::to_string(i) + "\n";
    CInstRubyEdit* script = AddCodeScript(code);
    platform::Bitmap surface(200, 120);
    platform::Graphics graphics(&surface);
    // Drawing gives the view a picture, so the check further down can tell that scrolling threw it
    // away.
    script->GetCodeView().Draw(&graphics, 9, 1, 167, 95, 8);
    // The view is at the top already, so a step up moves nothing and returns false.
    EXPECT_FALSE(script->ScrollCodeView(1));
    EXPECT_TRUE(script->ScrollCodeView(-2));
    EXPECT_EQ(script->GetCodeView().GetFirstVisibleLine(), 6);
    // The new first line is also kept in the code state, so it goes along with the state that
    // GetCodeState hands out.
    EXPECT_EQ(script->GetCodeState().firstLine, 6);
    EXPECT_FALSE(script->GetCodeView().HasPicture());
    // The code is the same: the view keeps its place.
    EXPECT_EQ(script->GetCodeView().GetFirstVisibleLine(), 6);
}

TEST_F(ScriptCodeEditorTest, TheErrorLineIsMarkedAndTheCaretMovesToIt)
{
    CInstRubyEdit* script = AddCodeScript("a = 1\nb = 2\nraise 'x'\n");
    ASSERT_TRUE(script->OpenCodeEditor(nullptr));
    EXPECT_EQ(script->GetErrorLine(), 2);
    EXPECT_EQ(script->GetCodeEditor().GetErrorLine(), 2);
    EXPECT_EQ(script->GetCodeEditor().GetCaret().line, 2);
}

TEST_F(ScriptCodeEditorTest, ConsoleWritesLeaveTheCaretWhereTheUserPutIt)
{
    CInstRubyEdit* script = AddCodeScript("a = 1\nb = 2\nraise 'x'\n");
    ASSERT_TRUE(script->OpenCodeEditor(nullptr));
    CMultiLineEditor& editor = script->GetCodeEditor();
    ASSERT_EQ(editor.GetCaret().line, 2);
    // The error's own refresh has run.
    Advance(0.05);
    ASSERT_EQ(editor.GetCaret().line, 2);
    editor.SetSelection({0, 3}, {0, 3});
    for (const char* code : {"puts 'a'", "console.clear", "console << 'b'"})
    {
        RunAs(script, code);
        // Lets the clock run on, so that a refresh put off by the write happens before the caret
        // is checked.
        Advance(0.05);
        EXPECT_EQ(editor.GetCaret(), (platform::TextPosition{0, 3})) << code;
    }
}

// Colours ----------------------------------------------------------------------------------------

struct TokenColorCase
{
    int category;
    int32_t styleId;
};

TEST_F(ScriptCodeEditorTest, TokenColoursMapToTheCodeStyleEntries)
{
    CInstRubyEdit* script = AddCodeScript();
    // From category 16 on, the entries come in two interleaved runs: even categories take 566 to
    // 570 and odd ones 571 to 575. For example, 20 is the third even one and gives 568, while 21
    // is the third odd one and gives 573.
    const TokenColorCase cases[] = {
        {0, 550},  {1, 551},  {15, 565}, {16, 566}, {17, 571}, {18, 567}, {19, 572},
        {20, 568}, {21, 573}, {22, 569}, {23, 574}, {24, 570}, {25, 575},
    };
    for (const TokenColorCase& row : cases)
        EXPECT_EQ(script->GetTokenColor(row.category), GetSchematicColour(row.styleId))
            << row.category;
    // The categories end at 25. A number on either side of the range gives a fixed colour instead
    // of a style entry.
    EXPECT_EQ(script->GetTokenColor(26), 0xFFFF0000u);
    EXPECT_EQ(script->GetTokenColor(-1), 0xFFFF0000u);
}

TEST_F(ScriptCodeEditorTest, MarkColoursAreTheFormatEntriesOrNone)
{
    CInstRubyEdit* script = AddCodeScript();
    // The entry is 576 plus the index, and the flag adds another 20: index 19 gives 595 without it
    // and 615 with it.
    EXPECT_EQ(script->GetMarkColor(0, false), GetSchematicColour(576));
    EXPECT_EQ(script->GetMarkColor(19, false), GetSchematicColour(595));
    EXPECT_EQ(script->GetMarkColor(0, true), GetSchematicColour(596));
    EXPECT_EQ(script->GetMarkColor(19, true), GetSchematicColour(615));
    // Index 20 without the flag would run into the entries for the flag, at 576 + 20 = 596, so the
    // range has to be checked before the sum is used.
    for (int index : {20, 100, -1})
        EXPECT_EQ(script->GetMarkColor(index, false), 0x00FFFFFFu) << index;
}

TEST_F(ScriptCodeEditorTest, TheFontIsTwoUnitsAtTheModulesZoom)
{
    CInstRubyEdit* script = AddCodeScript();
    // 2 units at the zoom of 8 set by the fixture make 16.
    EXPECT_FLOAT_EQ(script->GetCodeFontSize(), 16.0f);
}

// The context menu and its commands ----------------------------------------------------------

TEST_F(ScriptCodeEditorTest, TheMenuPutsFunctionsAndSnippetsOverTheEditingCommands)
{
    // The file must be there before the click, since the Snippets menu is filled from the folder
    // when the menu is built.
    WriteSnippetFile(GetScriptSnippetFolder() + "/loop.txt", "10.times { }\r\n");
    CInstRubyEdit* script = AddCodeScript();
    ASSERT_TRUE(script->OpenCodeEditor(nullptr));
    // The answer is queued first because the click shows the menu and takes the choice straight
    // away. 0 stands for no command, so the text stays as it is.
    platform::OffscreenResponder::Get().QueueMenuChoice(0);
    script->GetCodeEditor().WindowProc(platform::kWmRButtonDown, 0,
                                       platform::MakePointParam({5, 5}));
    std::vector<platform::OffscreenResponder::ShownMenu> menus =
        platform::OffscreenResponder::Get().TakeShownMenus();
    ASSERT_EQ(menus.size(), 1u);
    const std::vector<platform::PopupMenu::Item>& items = menus[0].menu.GetItems();
    ASSERT_GT(items.size(), 4u);
    EXPECT_EQ(items[0].text, "Functions");
    EXPECT_EQ(items[1].text, "Snippets");
    EXPECT_TRUE(items[2].IsSeparator());
    EXPECT_EQ(items[3].commandId, platform::kTextCommandUndo);

    const platform::PopupMenu& functions = *items[0].subMenu;
    // Function commands are numbered from 61100 in menu order, so the 33 entries end at 61132.
    ASSERT_EQ(functions.GetItemCount(), 33u);
    EXPECT_EQ(functions.GetItems()[0].text, "draw");
    EXPECT_EQ(functions.GetItems()[0].commandId, 61100u);
    EXPECT_EQ(functions.GetItems()[32].text, "viewSize");
    EXPECT_EQ(functions.GetItems()[32].commandId, 61132u);
    const platform::PopupMenu& snippets = *items[1].subMenu;
    // Snippet commands are numbered from 61200, and the entry shows the file name without its
    // extension.
    ASSERT_NE(snippets.FindCommand(61200), nullptr);
    EXPECT_EQ(snippets.FindCommand(61200)->text, "loop");
    EXPECT_NE(snippets.FindCommand(CInstRubyEdit::kCommandSetDefault), nullptr);
}

TEST_F(ScriptCodeEditorTest, ChoosingAFunctionInsertsItsTemplateAtTheCaret)
{
    CInstRubyEdit* script = AddCodeScript("x = 1\n");
    ASSERT_TRUE(script->OpenCodeEditor(nullptr));
    CMultiLineEditor& editor = script->GetCodeEditor();
    // The code ends in a newline, so this is the empty line after it and the template lands at the
    // end of the text.
    editor.SetSelection({1, 0}, {1, 0});
    // mouseLDown is the nineteenth template; chosen through the menu.
    platform::OffscreenResponder::Get().QueueMenuChoice(61118);
    editor.WindowProc(platform::kWmRButtonDown, 0, platform::MakePointParam({5, 5}));
    // The template brings its own \r\n line ends and the existing \n stays: the editor does not
    // make them alike.
    EXPECT_EQ(editor.GetText(), "x = 1\ndef mouseLDown(i, x, y)\r\n\t\r\nend\r\n");
    EXPECT_EQ(script->GetCode(), editor.GetText());
    EXPECT_TRUE(script->HasCallback(ScriptCallback::MouseLDown));
    // A template without arguments has no parentheses.
    editor.SetSelection({0, 0}, {0, 0});
    script->OnEditorCommand(61106);
    // A reverse search limited to position 0 finds the text only at the very start, so this checks
    // a prefix.
    EXPECT_EQ(editor.GetText().rfind("def init\r\n\t\r\nend\r\nx = 1\n", 0), 0u);
}

TEST_F(ScriptCodeEditorTest, ASnippetIsInsertedAndOtherCommandsDoNothing)
{
    WriteSnippetFile(GetScriptSnippetFolder() + "/a.txt", "");
    WriteSnippetFile(GetScriptSnippetFolder() + "/b.txt", "puts 1\r\n");
    CInstRubyEdit* script = AddCodeScript("");
    ASSERT_TRUE(script->OpenCodeEditor(nullptr));
    platform::PopupMenu menu;
    // Building the menu gives the snippet files their command numbers, so it comes before the
    // commands. Here a.txt becomes 61200 and b.txt 61201.
    script->BuildContextMenu(menu);
    CMultiLineEditor& editor = script->GetCodeEditor();
    // These lie just outside the ranges in use: 61099 before the first function, 61133 after the
    // last, and 61202 after the second snippet. 61200 is a valid command, but its file is empty
    // and so adds nothing.
    for (uint32_t id : {61003u, 61099u, 61133u, 61202u, 61200u, 0u, 70000u})
    {
        script->OnEditorCommand(id);
        EXPECT_EQ(editor.GetText(), "") << id;
    }
    script->OnEditorCommand(61201);
    EXPECT_EQ(editor.GetText(), "puts 1\r\n");
    EXPECT_EQ(script->GetCode(), "puts 1\r\n");
    // Every snippet file has its command, however many there are.
    for (int i = 0; i < 250; ++i)
        WriteSnippetFile(GetScriptSnippetFolder() + "/many/" + std::to_string(1000 + i) + ".txt",
                         "x = " + std::to_string(i) + "\r\n");
    // The new files get numbers only when the menu is built again.
    script->BuildContextMenu(menu);
    editor.SetText("");
    // a.txt and b.txt take the first two numbers, and the files in the subfolder follow in name
    // order. Their names have four digits each, so name order is number order, and 61200 + 2 + 249
    // = 61451 is 1249.txt, holding "x = 249".
    script->OnEditorCommand(61200 + 2 + 249);
    EXPECT_EQ(editor.GetText(), "x = 249\r\n");
}

TEST_F(ScriptCodeEditorTest, SetDefaultWritesTheDefaultCodeFile)
{
    CInstRubyEdit* script = AddCodeScript();
    ASSERT_TRUE(script->OpenCodeEditor(nullptr));
    // The default is taken from the script's current code, and the user is told of the result in a
    // message box.
    script->OnEditorCommand(CInstRubyEdit::kCommandSetDefault);
    EXPECT_EQ(ReadWholeFile(GetScriptSnippetFolder() + "/{default}.txt"), kEventCode);
    std::vector<platform::RecordedMessageBox> boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Default code for Ruby Components has been updated");
}

TEST_F(ScriptCodeEditorTest, SetDefaultWithAFolderThatCannotBeWrittenWarns)
{
    CInstRubyEdit* script = AddCodeScript();
    // A file where the snippet folder should be: nothing can be written below it.
    std::filesystem::remove_all(GetScriptSnippetFolder());
    WriteSnippetFile(GetScriptSnippetFolder(), "not a folder");
    script->OnEditorCommand(CInstRubyEdit::kCommandSetDefault);
    std::vector<platform::RecordedMessageBox> boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "There was a problem updating the default code file");
    // The whole mask is compared, not just tested for a set bit, because icon values can overlap:
    // in Win32 the warning icon contains the bits of the error and question icons.
    EXPECT_EQ(boxes[0].type & platform::kMbIconWarning, platform::kMbIconWarning);
}

TEST_F(ScriptCodeEditorTest, SaveSnippetAsksForAFileAndRemembersItsFolder)
{
    CInstRubyEdit* script = AddCodeScript();
    ASSERT_TRUE(script->OpenCodeEditor(nullptr));
    std::filesystem::create_directories(GetScriptSnippetFolder());
    // Only a bare name is typed. The folder comes from the dialog's starting folder and the .txt
    // from its filter, so the file ends up as mine.txt among the snippets.
    platform::OffscreenResponder::Get().QueueFileDialogChoice(
        {platform::FileDialogChoice::Action::Type, "mine", 0});
    script->OnEditorCommand(CInstRubyEdit::kCommandSaveSnippet);
    std::vector<platform::FileDialogRequest> shown =
        platform::OffscreenResponder::Get().TakeShownFileDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(shown[0].title, "Save Code Snippet");
    EXPECT_EQ(shown[0].fileName, "New Snippet");
    EXPECT_EQ(shown[0].filter, "Snippet Files (*.txt)|*.txt|");
    EXPECT_EQ(shown[0].initialFolder, GetScriptSnippetFolder());
    EXPECT_EQ(shown[0].owner, script->GetCodeEditor().GetHandle());
    EXPECT_NE(shown[0].flags & platform::kOfnOverwritePrompt, 0u);
    EXPECT_EQ(ReadWholeFile(GetScriptSnippetFolder() + "/mine.txt"), kEventCode);
    EXPECT_EQ(GetPreferences().m_lastSnippetFolder,
              std::filesystem::path(GetScriptSnippetFolder()).string());

    // The next dialog starts in the folder last used; a cancel writes nothing.
    const std::string other = folders.Root() + "/other";
    GetPreferences().m_lastSnippetFolder = other;
    // An empty choice cancels the dialog, and SaveSnippet reports that as false.
    platform::OffscreenResponder::Get().QueueFileDialogChoice({});
    EXPECT_FALSE(script->SaveSnippet("x"));
    shown = platform::OffscreenResponder::Get().TakeShownFileDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].initialFolder, other);
}

TEST_F(ScriptCodeEditorTest, SaveSnippetToAFileThatCannotBeWrittenFails)
{
    CInstRubyEdit* script = AddCodeScript();
    const std::string missing = folders.Root() + "/missing/folder";
    GetPreferences().m_lastSnippetFolder = missing;
    // A full path is typed this time. Saving does not create the missing folders, so the write
    // fails and SaveSnippet returns false.
    platform::OffscreenResponder::Get().QueueFileDialogChoice(
        {platform::FileDialogChoice::Action::Type, missing + "/x.txt", 0});
    EXPECT_FALSE(script->SaveSnippet("x"));
    EXPECT_FALSE(std::filesystem::exists(missing + "/x.txt"));
}

TEST_F(ScriptCodeEditorTest, OpenSnippetsFolderOpensItOnTheDesktop)
{
    CInstRubyEdit* script = AddCodeScript();
    std::vector<platform::ShellOpenRequest> opened;
    // Replaces the process-wide opener with one that only notes the request, so no desktop window
    // appears.
    platform::ShellOpener previous = platform::SetShellOpener(
        [&](const platform::ShellOpenRequest& request)
        {
            opened.push_back(request);
            return true;
        });
    script->OnEditorCommand(CInstRubyEdit::kCommandOpenSnippets);
    // Put back before the assertions, since a failing ASSERT leaves the test at once and the
    // lambda refers to a local vector.
    platform::SetShellOpener(previous);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].target, GetScriptSnippetFolder());
}

TEST_F(ScriptCodeEditorTest, ADeletedComponentClosesItsCodeEditorAtOnce)
{
    // The script sits in a module of its own, so that clearing the module's content deletes the
    // script and leaves the rest of the schematic alone.
    auto* module = new CInstCustom(1, root, {0, 0}, nullptr);
    root->m_content->AddComponent(module);
    CInstRubyEdit* script = AddScript({}, {}, "$kept = self", module);
    ASSERT_TRUE(script->OpenCodeEditor(nullptr));
    // Taken now, because the editor must not be reached through the component once it has been
    // deleted.
    const platform::WindowHandle handle = script->GetCodeEditor().GetHandle();
    // The script object keeps the component, which the interpreter thread deletes later: its
    // editor window goes now, on this thread.
    module->m_content->Clear();
    EXPECT_FALSE(platform::WindowSystem::Get().IsWindow(handle));
    // The code was not edited, so closing the editor by deletion leaves no undo step.
    EXPECT_EQ(window.recorded, 0);
    EvaluateScript("$kept = nil");
    // Ruby scans thread stacks conservatively, so a stale reference can keep the object through
    // one collection. Up to five are tried, stopping once the component is gone.
    for (int i = 0; i < 5 && IsLiveScriptComponent(script); ++i)
        RunOnInterpreter([] { EvalScriptText("GC.start"); });
    EXPECT_FALSE(IsLiveScriptComponent(script));
}

} // namespace
