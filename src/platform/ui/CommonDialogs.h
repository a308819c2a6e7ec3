#pragma once
// The common dialogs: file open, file save and folder pickers, and the colour chooser.
// Filters are "description|pattern|" pairs (patterns separated by ";"); a typed name
// without an extension gets the default one; a save dialog with the overwrite prompt asks
// through a message box before it hands back a file that exists.
//
// The back end shows them: offscreen a scripted answer (OffscreenResponder) stands for the
// user, and what was shown is recorded; on a display small dialogs of our own ask.

#include "platform/ui/WindowTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform
{

// Dialog flags, as the system's callers pass them.
constexpr uint32_t kOfnOverwritePrompt = 0x00000002;
constexpr uint32_t kOfnHideReadOnly = 0x00000004;
constexpr uint32_t kOfnFileMustExist = 0x00001000;
constexpr uint32_t kOfnEnableSizing = 0x00800000;

enum class FileDialogKind
{
    Open,
    Save,
    Folder,
};

struct FileFilter
{
    std::string description;
    // Patterns such as "*.wav"; "*.*" and "*" match every name.
    std::vector<std::string> patterns;
};

// The pairs of a filter text; a pair without its pattern ends the list.
std::vector<FileFilter> ParseFileFilter(const std::string& text);
// Whether a file name (no folder) matches one of the filter's patterns, letters compared
// without case.
bool MatchesFileFilter(const std::string& fileName, const FileFilter& filter);
// The names (no folder) in a folder, sorted: sub-folders only, or the files the filter lets
// through (every file without one).
std::vector<std::string> ListFolder(const std::string& folder, bool folders,
                                    const FileFilter* filter);

struct FileDialogRequest
{
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;
    std::string filter;
    // The filter shown first, counting from 0.
    size_t filterIndex = 0;
    // Without dot; empty for none.
    std::string defaultExtension;
    std::string initialFolder;
    std::string fileName;
    uint32_t flags = 0;
    WindowHandle owner = 0;
};

struct FileDialogResult
{
    bool confirmed = false;
    // The full path chosen.
    std::string path;
};

// What the user did in a dialog: typed a name, picked the first entry the current filter
// lists (files, or folders in a folder picker), or cancelled.
struct FileDialogChoice
{
    enum class Action
    {
        Cancel,
        Type,
        PickListed,
    };
    Action action = Action::Cancel;
    std::string name;
    size_t filterIndex = 0;
};

// The full path a typed name stands for: a relative name lies in the folder, and a name
// without an extension gets the default extension (not in a folder picker).
std::string CompleteFileName(const FileDialogRequest& request, const std::string& folder,
                             const std::string& typed);
// Applies one choice to the request: the path it gives, or nothing when it leaves the
// dialog open (a listed pick with nothing listed, or a refused overwrite, or an open
// dialog that wants an existing file). Cancel gives an unconfirmed result.
std::optional<FileDialogResult> ApplyFileDialogChoice(const FileDialogRequest& request,
                                                      const FileDialogChoice& choice);

FileDialogResult ShowFileDialog(const FileDialogRequest& request);

// The colour chooser: ARGB in, the chosen colour out with the alpha it came in with;
// nothing when cancelled.
std::optional<uint32_t> ShowColourDialog(uint32_t argb, WindowHandle owner);

} // namespace platform
