/*
 * Holds the rules that file dialogs share, and passes the showing of dialogs to the window back
 * end. ApplyFileDialogChoice turns one user action into a path: it parses the filters and lists
 * the folder for a pick, or completes a typed name, then checks the path against the request's
 * kind and flags. An empty optional from it means that the dialog stays open, while cancelling
 * gives a result that is not confirmed. Paths are handled with forward slashes throughout.
 */
#include "platform/ui/CommonDialogs.h"

#include "platform/Log.h"
#include "platform/sys/GuiPass.h"
#include "platform/ui/WindowBackend.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/detail/GuiLock.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <system_error>

namespace platform
{

namespace
{

std::string TrimmedText(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string SlashPath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Without an initial folder the current directory is used. If that cannot be read the result is
// empty, and JoinPath then leaves the name relative.
std::string FolderOf(const FileDialogRequest& request)
{
    std::string folder = SlashPath(request.initialFolder);
    if (!folder.empty())
        return folder;
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

} // namespace

// Tokens between bars are trimmed and taken in pairs: "Wave|*.wav; *.aif|All|*.*|" gives Wave with
// two patterns and All with one.
std::vector<FileFilter> ParseFileFilter(const std::string& text)
{
    std::vector<FileFilter> filters;
    size_t position = 0;
    auto nextToken = [&](std::string& token)
    {
        if (position >= text.size())
            return false;
        size_t bar = text.find('|', position);
        size_t end = bar == std::string::npos ? text.size() : bar;
        token = TrimmedText(text.substr(position, end - position));
        // Steps over the bar. After the last token this lies past the end, which the size test
        // above catches.
        position = end + 1;
        return true;
    };
    std::string description;
    std::string patterns;
    while (nextToken(description) && nextToken(patterns) && !patterns.empty())
    {
        FileFilter filter{description, {}};
        size_t start = 0;
        // The end itself is allowed as a start, where it yields an empty pattern that is dropped:
        // "*.wav;" gives just "*.wav".
        while (start <= patterns.size())
        {
            size_t semicolon = patterns.find(';', start);
            size_t end = semicolon == std::string::npos ? patterns.size() : semicolon;
            std::string pattern = TrimmedText(patterns.substr(start, end - start));
            if (!pattern.empty())
                filter.patterns.push_back(pattern);
            start = end + 1;
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

bool MatchesFileFilter(const std::string& fileName, const FileFilter& filter)
{
    for (const std::string& pattern : filter.patterns)
    {
        // "*.*" matches names without a dot too.
        if (pattern == "*.*" || pattern == "*")
            return true;
        if (fnmatch(pattern.c_str(), fileName.c_str(), FNM_CASEFOLD) == 0)
            return true;
    }
    return false;
}

// A folder that cannot be opened gives an empty list, and an entry whose kind cannot be read
// counts as a file. The sort is by byte value, so "Zoo" comes before "apple"; this decides which
// entry a listed pick takes.
std::vector<std::string> ListFolder(const std::string& folder, bool folders,
                                    const FileFilter* filter)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(SlashPath(folder), error))
    {
        std::error_code kindError;
        bool isFolder = entry.is_directory(kindError);
        std::string name = entry.path().filename().string();
        if (isFolder != folders)
            continue;
        if (!folders && filter != nullptr && !MatchesFileFilter(name, *filter))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// With folder "/music" and extension "wav", "take1" becomes "/music/take1.wav", while "take.1" has
// a dot and stays as typed. A path that starts with a slash ignores the folder.
std::string CompleteFileName(const FileDialogRequest& request, const std::string& folder,
                             const std::string& typed)
{
    std::string path = SlashPath(typed);
    if (path.empty() || path.front() != '/')
        path = JoinPath(folder, path);
    if (request.kind == FileDialogKind::Folder || request.defaultExtension.empty())
        return path;
    // Only the part after the last slash is searched, so a dot in a folder's name does not count
    // as an extension.
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!name.empty() && name.find('.') == std::string::npos)
        path += "." + request.defaultExtension;
    return path;
}

std::optional<FileDialogResult> ApplyFileDialogChoice(const FileDialogRequest& request,
                                                      const FileDialogChoice& choice)
{
    if (choice.action == FileDialogChoice::Action::Cancel)
        return FileDialogResult{};
    const std::string folder = FolderOf(request);
    const bool folders = request.kind == FileDialogKind::Folder;
    std::string path;
    if (choice.action == FileDialogChoice::Action::PickListed)
    {
        std::vector<FileFilter> filters = ParseFileFilter(request.filter);
        // An index past the parsed filters means no filter, so every file is listed.
        const FileFilter* filter =
            choice.filterIndex < filters.size() ? &filters[choice.filterIndex] : nullptr;
        std::vector<std::string> names = ListFolder(folder, folders, filter);
        if (names.empty())
            return std::nullopt;
        path = JoinPath(folder, names.front());
    }
    else
    {
        if (TrimmedText(choice.name).empty())
            return std::nullopt;
        path = CompleteFileName(request, folder, TrimmedText(choice.name));
    }
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    // A folder picker accepts existing directories only, whether typed or picked.
    if (folders && !std::filesystem::is_directory(path, error))
        return std::nullopt;
    if (request.kind == FileDialogKind::Open && (request.flags & kOfnFileMustExist) && !exists)
        return std::nullopt;
    // Comes last, so the user is asked only about a path that passed the other checks. A listed
    // pick is asked about too.
    if (request.kind == FileDialogKind::Save && (request.flags & kOfnOverwritePrompt) && exists)
    {
        // No is the default: without an answer nothing is overwritten.
        std::string name = path.substr(path.find_last_of('/') + 1);
        int answer = MessageBox(name + " already exists.\nDo you want to replace it?",
                                request.title.empty() ? "Confirm Save As" : request.title,
                                kMbYesNo | kMbIconWarning | kMbDefButton2);
        if (answer != kIdYes)
            return std::nullopt;
    }
    return FileDialogResult{true, path};
}

FileDialogResult ShowFileDialog(const FileDialogRequest& request)
{
    // Declared before the pause, so the pause is destroyed first when the dialog returns.
    detail::GuiLock lock;
    // Waits for the user, without the audio mutex of a pass.
    GuiPassPause pause;
    return WindowSystem::Get().GetBackend().ShowFileDialog(request);
}

std::optional<uint32_t> ShowColourDialog(uint32_t argb, WindowHandle owner)
{
    detail::GuiLock lock;
    GuiPassPause pause;
    return WindowSystem::Get().GetBackend().ShowColourDialog(argb, owner);
}

} // namespace platform
