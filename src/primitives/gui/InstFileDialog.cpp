/*
 * Lets the user pick a file or folder and keeps the chosen path as the component's state. A
 * trigger on input 0 fills a request from the inputs and hands it to Ask, whose result comes back
 * later through Answer. Answer wraps a confirmed path in the state type of the dialog, by way of
 * MakeState, and reports on output 1, or on output 2 after a cancel. SetData is the way a path
 * enters the component from a state, and it fires output 0. The filter helpers turn loosely
 * written filter text into the strict pairs the picker needs and derive a default extension from
 * them.
 */
#include "primitives/gui/InstFileDialog.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/Helpers.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "platform/ui/CommonDialogs.h"
#include "primitives/gui/InputValues.h"
#include "primitives/system/ParsePath.h"

#include <string>
#include <string_view>

namespace
{

constexpr const char* kAllFilesFilter = "All files (*.*)|*.*|";
constexpr uint32_t kDialogFlags =
    platform::kOfnOverwritePrompt | platform::kOfnHideReadOnly | platform::kOfnEnableSizing;

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Answers 0, meaning no owner window, while there is no synth or no schematic window.
platform::WindowHandle DialogOwner(CInst& component)
{
    CSynth* synth = component.GetSynth();
    return synth != nullptr && synth->m_schematicWnd != nullptr ? synth->m_schematicWnd->GetHandle()
                                                                : 0;
}

// A text input's value when it is linked, else the fallback.
std::string LinkedString(CInst& component, int input, int32_t passId, const char* fallback)
{
    return IsInputConnected(component, input) ? InputString(component, input, passId)
                                              : std::string(fallback);
}

} // namespace

// CInstPathDialog --------------------------------------------------------------------------------

bool CInstPathDialog::IsInputLinked(int)
{
    return false;
}

std::string CInstPathDialog::R2L_GetString(int32_t, int)
{
    return m_path;
}

// The two state types have no common base with a path, so both casts are tried. Null or a state of
// another type changes nothing and fires nothing.
void CInstPathDialog::SetData(CStateData* stateData)
{
    if (auto* file = dynamic_cast<CFileDialogStateData*>(stateData))
        m_path = file->m_path;
    else if (auto* folder = dynamic_cast<CFolderDialogStateData*>(stateData))
        m_path = folder->m_path;
    else
        return;
    TriggerOutput(*this, 0, NewPassId());
}

CStateData* CInstPathDialog::GetData()
{
    // The caller takes over ownership of the new state.
    return MakeState(m_path).release();
}

std::string CInstPathDialog::InitialFolder(int input, int32_t passId)
{
    const bool linked = IsInputConnected(*this, input);
    CParsePath path(linked ? InputString(*this, input, passId) : std::string(), true, false);
    CSynth* synth = GetSynth();
    if (synth != nullptr)
    {
        const std::string schematicFolder = synth->GetSchematicFolder();
        // The text is replaced only when an absolute path could be made; otherwise it stays
        // relative and the next check decides.
        if (path.IsRelative())
            if (const std::string absolute = path.GetAbsolutePath(schematicFolder);
                !absolute.empty())
                path.Parse(absolute, true, false);
        if (path.GetFolder().empty() && linked)
            path.Parse(schematicFolder, true, false);
    }
    return path.GetPath(false, false);
}

void CInstPathDialog::Ask(const platform::FileDialogRequest& request)
{
    // The picker runs after this call has returned, so the request is captured by copy. The answer
    // calls back into this component.
    m_ask.Ask<platform::FileDialogResult>([request] { return platform::ShowFileDialog(request); },
                                          [this](const platform::FileDialogResult& result)
                                          { Answer(result.confirmed, result.path); });
}

void CInstPathDialog::Answer(bool confirmed, const std::string& path)
{
    if (confirmed)
    {
        std::unique_ptr<CStateData> state = MakeState(path);
        // The state is lent to ShowDialog and freed at the end of this block. It is handed over
        // before output 1 fires, so that the change comes ahead of the trigger announcing it.
        ShowDialog(state.get());
        TriggerOutput(*this, 1, NewPassId());
    }
    else
    {
        TriggerOutput(*this, 2, NewPassId());
    }
    if (CSynth* synth = GetSynth())
        synth->RequestRedraw(nullptr, nullptr, false);
}

// CInstFileDialog --------------------------------------------------------------------------------

CInstFileDialog::CInstFileDialog(CInstCustom* parent, platform::PointF position)
    : CInstPathDialog(kTypeId, parent, position)
{
}

std::string CInstFileDialog::GetName()
{
    return ComponentText(21711, "File Dialog");
}

std::string CInstFileDialog::GetHelpText()
{
    return ComponentText(21710, "Shows the file picker and outputs the path chosen.");
}

namespace
{

// Cuts a text's tokens from the front, as CutFirstToken does, without moving the rest of the
// text each time: a filter of many tokens is read in linear time.
struct TokenCursor
{
    // Held by reference: the text must outlive the cursor and stay unchanged while it is read.
    const std::string& text;
    size_t at = 0;

    bool Done() const { return at >= text.size(); }
    std::string_view Rest() const
    {
        return Done() ? std::string_view() : std::string_view(text).substr(at);
    }
    // The text up to the next separator, or the rest without one.
    std::string Next(char separator)
    {
        if (Done())
            return {};
        const size_t found = text.find(separator, at);
        const size_t end = found == std::string::npos ? text.size() : found;
        std::string token = text.substr(at, end - at);
        // Steps over the separator. For "a|" this sets the position to 2, the size of the text, so
        // a closing separator yields no extra empty token.
        at = found == std::string::npos ? text.size() : found + 1;
        return token;
    }
};

} // namespace

// Accepts full pairs as well as bare patterns. "Text|txt|.wav" becomes "Text|*.txt|*.wav|*.wav|":
// "txt" gains its "*.", and ".wav" serves as both description and pattern.
std::string CInstFileDialog::BuildFilter(std::string text)
{
    std::string result;
    TokenCursor tokens{text};
    while (!tokens.Done())
    {
        std::string token = Trimmed(tokens.Next('|'));
        if (StartsWith(token, "."))
            token = "*" + token;
        // A token that is already a pattern describes itself and must not consume the next token
        // as its pattern.
        if (StartsWith(token, "*."))
        {
            result += token + "|" + token + "|";
            continue;
        }
        std::string pattern = Trimmed(tokens.Next('|'));
        // A description without a pattern ends the reading; the pairs built so far are kept.
        if (pattern.empty())
            break;
        if (StartsWith(pattern, "."))
            pattern = "*" + pattern;
        if (!StartsWith(pattern, "*."))
            pattern = "*." + pattern;
        result += token + "|" + pattern + "|";
    }
    return result.empty() ? std::string(kAllFilesFilter) : result;
}

// Expects the closing bar that BuildFilter writes. "All files (*.*)|*.*|Text|*.txt;*.md|" gives
// "txt": the first pair is passed over and the second is cut at the semicolon.
std::string CInstFileDialog::FirstFilterExtension(const std::string& filter)
{
    TokenCursor tokens{filter};
    for (;;)
    {
        const std::string description = Trimmed(tokens.Next('|'));
        // At the end both sides are empty, which stops the loop. For "*.wav|*.wav|" the rest is
        // still "*.wav|" and differs from the description by its bar, so the pattern gets read.
        if (description == tokens.Rest())
            return {};
        std::string pattern = Trimmed(tokens.Next('|'));
        if (!StartsWith(pattern, "*.") || pattern == "*.*")
            continue;
        pattern = Trimmed(CutFirstToken(pattern, ";"));
        // A bare "*." has no extension to offer, so the search moves on to the next pair.
        if (pattern.size() > 2)
            return pattern.substr(2);
    }
}

// Only the front is stripped: "*.txt" gives "txt", while "tar.gz" keeps its inner dot. Text made
// of nothing but these characters gives an empty extension.
std::string CInstFileDialog::CleanExtension(std::string extension)
{
    const size_t start = extension.find_first_not_of("|.*?");
    return start == std::string::npos ? std::string() : extension.substr(start);
}

// The order of the steps matters: the filter supplies a missing extension, and the extension
// completes a missing file name. With no input linked the request has the all-files filter, an
// empty extension, the name "filename." and the Open kind.
void CInstFileDialog::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 0 || DeferToGuiThread(index))
        return;
    platform::FileDialogRequest request;
    request.filter = BuildFilter(LinkedString(*this, 1, passId, ""));
    std::string extension = LinkedString(*this, 6, passId, "");
    if (extension.empty())
        extension = FirstFilterExtension(request.filter);
    request.defaultExtension = CleanExtension(extension);
    request.fileName = IsInputConnected(*this, 5) ? InputString(*this, 5, passId)
                                                  : "filename." + request.defaultExtension;
    // Only a linked input 2 with the value 0 asks for a save dialog.
    const bool open = !IsInputConnected(*this, 2) || InputInt(*this, 2, passId) != 0;
    request.kind = open ? platform::FileDialogKind::Open : platform::FileDialogKind::Save;
    request.title = LinkedString(*this, 3, passId, "Choose File");
    request.initialFolder = InitialFolder(4, passId);
    request.flags = kDialogFlags;
    request.owner = DialogOwner(*this);
    Ask(request);
}

std::unique_ptr<CStateData> CInstFileDialog::MakeState(const std::string& path)
{
    return std::make_unique<CFileDialogStateData>(path);
}

// CInstFolderDialog ------------------------------------------------------------------------------

CInstFolderDialog::CInstFolderDialog(CInstCustom* parent, platform::PointF position)
    : CInstPathDialog(kTypeId, parent, position)
{
}

std::string CInstFolderDialog::GetName()
{
    return ComponentText(20036, "Folder Dialog");
}

std::string CInstFolderDialog::GetHelpText()
{
    return ComponentText(20037, "Shows the folder picker and outputs the folder chosen.");
}

// Takes the title from input 1 and the starting folder from input 2; the request's filter,
// extension and file name are left at their defaults.
void CInstFolderDialog::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 0 || DeferToGuiThread(index))
        return;
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Folder;
    request.title = LinkedString(*this, 1, passId, "Choose Folder");
    request.initialFolder = InitialFolder(2, passId);
    request.flags = kDialogFlags;
    request.owner = DialogOwner(*this);
    Ask(request);
}

std::unique_ptr<CStateData> CInstFolderDialog::MakeState(const std::string& path)
{
    return std::make_unique<CFolderDialogStateData>(path);
}
