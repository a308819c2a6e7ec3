// The script component's code editor: the editor window over the code pane, the view that
// draws the code into the body, their colours, the context menu with the callback templates
// and the snippets, its commands, and taking a code state from an edit or its undo.

#include "editor/code/MultiLineEditor.h"
#include "editor/code/TextBody.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "platform/Log.h"
#include "platform/sys/ShellOpen.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/PopupMenu.h"
#include "script/component/InstRubyEdit.h"
#include "script/component/InstRubyEditBodyParts.h"
#include "script/component/RubyParser.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>

namespace
{

// The callback templates of the "Functions" menu: a method's name and its parameter list.
struct CallbackTemplate
{
    const char* name;
    const char* arguments;
};

// A template's position is its menu command: BuildContextMenu adds the index to
// kFunctionCommandBase and OnEditorCommand subtracts it again. "draw" is the base itself and
// "init" is base + 6. An empty parameter list must be "", not null, because MethodTemplate reads
// its first character.
constexpr CallbackTemplate kCallbackTemplates[] = {
    {"draw", "i, v"},
    {"dropListCanceled", "id"},
    {"dropListFinished", "id, index, name"},
    {"editChanged", "id, text"},
    {"editFinished", "id, text"},
    {"event", "i, v, t"},
    {"init", ""},
    {"isInMousePoint", "i, x, y"},
    {"keyDown", "c, k, r, f"},
    {"keyUp", "c, k, r, f"},
    {"loadState", "v"},
    {"messageBoxFinished", "id, result"},
    {"mouseCursor", "i, x, y"},
    {"mouseDragLeave", "i, x, y, files"},
    {"mouseDragOver", "i, x, y, files"},
    {"mouseDrop", "i, x, y, files"},
    {"mouseEnter", "i"},
    {"mouseLDouble", "i, x, y"},
    {"mouseLDown", "i, x, y"},
    {"mouseLUp", "i, x, y"},
    {"mouseLUpCaptured", "i, x, y"},
    {"mouseLeave", "i"},
    {"mouseMove", "i, x, y"},
    {"mouseMoveCaptured", "i, x, y"},
    {"mouseRDouble", "i, x, y"},
    {"mouseRDown", "i, x, y"},
    {"mouseRUp", "i, x, y"},
    {"mouseTooltip", "i, x, y"},
    {"mouseWheel", "i, x, y, delta"},
    {"mouseWheelCaptured", "i, x, y, delta"},
    {"ready", ""},
    {"saveState", ""},
    {"viewSize", "i, x, y, w, h"},
};
constexpr uint32_t kCallbackTemplateCount = std::size(kCallbackTemplates);

constexpr uint32_t kUnknownTokenColor = 0xFFFF0000;
// No colour: the editor keeps its own.
constexpr uint32_t kNoMarkColor = 0x00FFFFFF;

constexpr const char* kDefaultUpdatedText = "Default code for Ruby Components has been updated";
constexpr const char* kDefaultFailedText = "There was a problem updating the default code file";

// Builds an empty method with CRLF line ends and a tab on the blank body line. The "event" entry
// gives "def event(i, v, t)", a tabbed line, then "end"; "init" gives "def init" without
// parentheses.
std::string MethodTemplate(const CallbackTemplate& entry)
{
    const std::string name = entry.name;
    if (*entry.arguments == '\0')
        return "def " + name + "\r\n\t\r\nend\r\n";
    return "def " + name + "(" + entry.arguments + ")\r\n\t\r\nend\r\n";
}

} // namespace

// The owner ----------------------------------------------------------------------------------

CMultiLineEditorParser* CInstRubyEdit::CCodeEditorOwner::GetParser()
{
    return &m_component.GetParser();
}

bool CInstRubyEdit::CCodeEditorOwner::LoadContextMenu(platform::PopupMenu* menu)
{
    if (menu == nullptr)
        return false;
    m_component.BuildContextMenu(*menu);
    return true;
}

void CInstRubyEdit::CCodeEditorOwner::OnMenuCommand(int commandId)
{
    // Zero and negative ids stop here. Cast to unsigned, a negative id would become a huge number
    // and reach the open-ended snippet branch of OnEditorCommand.
    if (commandId > 0)
        m_component.OnEditorCommand(static_cast<uint32_t>(commandId));
}

// The code state --------------------------------------------------------------------------------

CMultiLineStateData CInstRubyEdit::GetCodeState() const
{
    CMultiLineStateData state;
    // One lock covers all three copies, so the text, its markers and the first line belong to the
    // same moment.
    std::lock_guard lock(m_codeLock);
    state.text = m_code;
    state.markers = m_marks;
    state.firstLine = m_codeFirstLine;
    return state;
}

// Leaves m_codeVersion alone, so a mere scroll does not make GetCodeView load the whole state
// again.
void CInstRubyEdit::SetFirstCodeLine(int32_t line)
{
    std::lock_guard lock(m_codeLock);
    m_codeFirstLine = line;
}

// The editors ---------------------------------------------------------------------------------

CMultiLineEditor& CInstRubyEdit::GetCodeView()
{
    if (!m_codeView)
        m_codeView = std::make_unique<CMultiLineEditor>(&m_codeEditorOwner);
    int32_t version = 0;
    {
        // The lock ends with this block because GetCodeState takes it again below. The version is
        // read before the state: if the code changes in between, the view gets the newer text
        // under the older number, and the next call just loads it once more.
        std::lock_guard lock(m_codeLock);
        version = m_codeVersion;
    }
    if (version != m_codeViewVersion)
    {
        m_codeView->SetState(GetCodeState());
        m_codeViewVersion = version;
        m_codeViewParsed = false;
    }
    // Parsing has its own flag because OnEditFinished and SetData put a state into the view
    // directly and leave the parse to the next call here.
    if (!m_codeViewParsed)
    {
        m_codeViewParsed = true;
        m_codeView->Reparse();
        m_codeView->FreeBackBuffer();
    }
    return *m_codeView;
}

bool CInstRubyEdit::ScrollCodeView(float notches)
{
    CMultiLineEditor& view = GetCodeView();
    if (!ScrollTextBody(view, notches))
        return false;
    // The new first line goes into the code state, so an editor opened later is given the same
    // scroll position through GetCodeState.
    SetFirstCodeLine(view.GetFirstVisibleLine());
    view.FreeBackBuffer();
    Invalidate(platform::RectF(1.0f, 0.0f, m_bodyWidth, m_bodyHeight - GetStatusPaneHeight()));
    return true;
}

CMultiLineEditor& CInstRubyEdit::GetCodeEditor()
{
    if (!m_codeEditor)
        m_codeEditor = std::make_unique<CMultiLineEditor>(&m_codeEditorOwner);
    return *m_codeEditor;
}

bool CInstRubyEdit::IsCodeEditorOpen() const
{
    // Having a window is not enough: OnEditFinished only hides it, so a finished edit leaves an
    // editor whose window may still exist.
    return m_codeEditor && m_codeEditor->HasWindow() && m_codeEditor->IsShown();
}

void CInstRubyEdit::CloseCodeEditors()
{
    m_codeEditor.reset();
    m_codeView.reset();
    // The view made next is empty, and this number makes GetCodeView see a difference and fill it.
    // With the old number kept, the versions could match and the view would stay empty.
    m_codeViewVersion = -1;
}

// Fails if an edit is already open, if there is no schematic window to host it, or if the window
// cannot be created. A null point opens the editor without passing on a mouse press, and so does a
// point outside the code pane.
bool CInstRubyEdit::OpenCodeEditor(const platform::PointF* point)
{
    CSynth* engine = GetSynth();
    if (IsCodeEditorOpen() || engine == nullptr || engine->m_schematicWnd == nullptr ||
        !engine->m_schematicWnd->Exists())
        return false;
    CMultiLineEditor& editor = GetCodeEditor();
    // The window of the edit that ended was hidden then; this edit makes it anew.
    editor.Destroy();
    editor.SetState(GetCodeState());
    editor.Reparse();
    const float zoom = m_parent != nullptr ? m_parent->m_zoom : 1.0f;
    const platform::PointF offset =
        m_parent != nullptr ? platform::PointF{m_parent->m_viewOriginX, m_parent->m_viewOriginY}
                            : platform::PointF{0, 0};
    const float codeHeight = m_bodyHeight - GetStatusPaneHeight();
    platform::WindowRect rect = TextBodyEditRect({static_cast<float>(m_x), static_cast<float>(m_y)},
                                                 m_bodyWidth, codeHeight, zoom, offset);
    // Shrinks the window by one pixel on each side. The max calls keep a tiny rectangle from
    // turning inside out: left 10 and right 11 become 11 and 11, a width of zero.
    rect.left += 1;
    rect.top += 1;
    rect.right = std::max(rect.left, rect.right - 1);
    rect.bottom = std::max(rect.top, rect.bottom - 1);
    if (!editor.CreateEditor(rect, engine->m_schematicWnd->GetHandle()))
        return false;
    MoveEditorToErrorLine(editor);
    // The hit test needs coordinates relative to the component, so its position is subtracted
    // here; the press gets the original point together with the zoom and offset.
    if (point != nullptr &&
        ruby_edit_body::CodePane(m_bodyWidth, m_bodyHeight, GetStatusPaneHeight())
            .Contains(point->X - static_cast<float>(m_x), point->Y - static_cast<float>(m_y)))
        PressTextBodyEditor(editor, *point, zoom, offset);
    return true;
}

void CInstRubyEdit::MoveEditorToErrorLine(CMultiLineEditor& editor)
{
    const int32_t errorLine = GetErrorLine();
    const int32_t line = errorLine < 0 ? -1 : std::min(editor.GetLineCount() - 1, errorLine);
    editor.SetErrorLine(line);
    if (line >= 0)
        editor.SetSelection({line, 0}, {line, 0});
    editor.FreeBackBuffer();
}

// Owner answers -----------------------------------------------------------------------------

float CInstRubyEdit::GetCodeFontSize() const
{
    return 2 * (m_parent != nullptr ? m_parent->m_zoom : 1.0f);
}

uint32_t CInstRubyEdit::GetTokenColor(int category) const
{
    const int32_t id = EditorColourStyleId(kStyleRubyCodeGroup, category);
    return id < 0 ? kUnknownTokenColor : GetSchematicColour(id);
}

uint32_t CInstRubyEdit::GetMarkColor(int index, bool alternative) const
{
    // The mark styles are consecutive ids counted from a base, so an index outside the range would
    // pick up the colour of an unrelated style.
    if (index < 0 || index >= kStyleRubyFormatClassCount)
        return kNoMarkColor;
    return GetSchematicColour(
        (alternative ? kStyleRubyFormatBackground : kStyleRubyFormatForeground) + index);
}

void CInstRubyEdit::BuildContextMenu(platform::PopupMenu& menu)
{
    auto functions = std::make_shared<platform::PopupMenu>();
    for (uint32_t i = 0; i < kCallbackTemplateCount; ++i)
        functions->AppendItem(platform::kMfString, kFunctionCommandBase + i,
                              kCallbackTemplates[i].name);
    menu.AppendSubMenu(0, functions, "Functions");
    auto snippets = std::make_shared<platform::PopupMenu>();
    BuildSnippetMenu(*snippets);
    menu.AppendSubMenu(0, snippets, "Snippets");
    menu.AppendSeparator();
}

// Tests the single commands first, then the bounded range of callback templates, and the snippets
// last, since that test has no upper limit and could otherwise take ids meant for another branch.
void CInstRubyEdit::OnEditorCommand(uint32_t id)
{
    CMultiLineEditor& editor = GetCodeEditor();
    if (id == kCommandSetDefault)
    {
        if (SaveDefaultScriptCode(editor.GetText()))
            platform::MessageBox(kDefaultUpdatedText);
        else
            platform::MessageBox(kDefaultFailedText, "",
                                 platform::kMbOk | platform::kMbIconWarning);
    }
    else if (id == kCommandSaveSnippet)
        SaveSnippet(editor.GetText());
    else if (id == kCommandOpenSnippets)
        platform::ShellOpen({"open", GetScriptSnippetFolder(), {}, {}});
    else if (id >= kFunctionCommandBase && id < kFunctionCommandBase + kCallbackTemplateCount)
        editor.InsertText(MethodTemplate(kCallbackTemplates[id - kFunctionCommandBase]));
    else if (id >= kSnippetCommandBase)
    {
        const std::vector<std::string>& texts = GetSnippetTexts();
        // The id may lie beyond the list, as that branch accepts everything from its base up; such
        // a command inserts nothing. The subtraction cannot wrap, because the id is at least the
        // base.
        if (id - kSnippetCommandBase < texts.size())
            editor.InsertText(texts[id - kSnippetCommandBase]);
    }
}

// Edits ----------------------------------------------------------------------------------------

void CInstRubyEdit::ApplyCodeState(const CMultiLineStateData& state)
{
    {
        std::lock_guard lock(m_codeLock);
        m_code = state.text;
        m_marks = state.markers;
        m_codeFirstLine = state.firstLine;
        m_codeLoaded = true;
        // The raised version makes the next GetCodeView call reload its view from the new code.
        ++m_codeVersion;
    }
    // Runs after the block above has released m_codeLock, so the script restarts without this
    // function holding the lock that GetCodeState needs.
    Restart();
    GetCodeEditor().Reparse();
    RefreshMessageArea();
}

// Takes the editor's whole state, not a difference, and applies it, so each reported change also
// restarts the script.
void CInstRubyEdit::OnEditChanged()
{
    CMultiLineStateData state;
    GetCodeEditor().GetState(state);
    ApplyCodeState(state);
}

// Does not store the code, which OnEditChanged does while typing. It brings the drawn view up to
// date, hides the editor and records the old and new states as one edit.
void CInstRubyEdit::OnEditFinished(const CMultiLineStateData& oldState,
                                   const CMultiLineStateData& newState)
{
    if (m_codeView)
    {
        m_codeView->SetState(newState);
        m_codeViewParsed = false;
    }
    // The edit is over: its window goes out of sight now and is made anew by the next edit
    // (it is still handling the message that ended the edit).
    GetCodeEditor().Show(false);
    RecordTextBodyEdit(*this, oldState, newState, false);
}

void CInstRubyEdit::SetData(CStateData* stateData)
{
    // A null pointer or another kind of state gives null here and is ignored.
    auto* state = dynamic_cast<CMultiLineStateData*>(stateData);
    if (state == nullptr)
        return;
    // The editor must have the state before ApplyCodeState runs, because that ends by reparsing
    // the editor and would otherwise parse the previous text.
    GetCodeEditor().SetState(*state);
    if (m_codeView)
        m_codeView->SetState(*state);
    m_codeViewParsed = false;
    ApplyCodeState(*state);
}

// Snippet files --------------------------------------------------------------------------------

bool CInstRubyEdit::SaveSnippet(const std::string& text)
{
    // Returns false when the user cancels, and otherwise whatever WriteTextFile reports.
    CPreferences& preferences = GetPreferences();
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = "Save Code Snippet";
    request.filter = "Snippet Files (*.txt)|*.txt|";
    request.defaultExtension = "txt";
    request.fileName = "New Snippet";
    request.initialFolder = preferences.m_lastSnippetFolder.empty()
                                ? GetScriptSnippetFolder()
                                : preferences.m_lastSnippetFolder;
    request.flags = platform::kOfnOverwritePrompt | platform::kOfnHideReadOnly;
    request.owner = m_codeEditor && m_codeEditor->HasWindow() ? m_codeEditor->GetHandle() : 0;
    const platform::FileDialogResult result = platform::ShowFileDialog(request);
    if (!result.confirmed)
        return false;
    // The chosen folder is remembered before the file is written, so the next dialog starts there
    // even if the write fails.
    preferences.m_lastSnippetFolder = std::filesystem::path(result.path).parent_path().string();
    preferences.SaveToRegistry();
    return WriteTextFile(result.path, text);
}
