// The snippet folder of script components and the snippet menu of their code editor.

#include "engine/Paths.h"
#include "platform/ui/PopupMenu.h"
#include "script/component/InstRubyEdit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace
{

// Must match the stem that DefaultCodePath spells out in the save code, so the default code file
// stays out of the snippet list.
constexpr const char* kDefaultCodeName = "{default}";

// Once per process: the folder is made and the application's snippets are copied in, without
// overwriting the user's.
void PrepareSnippetFolder()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       // The filesystem calls report into this variable and their failures are
                       // ignored, so a folder that can't be made or copied just leaves fewer
                       // snippets to list.
                       std::error_code error;
                       const fs::path folder = NativePath(GetScriptSnippetFolder());
                       fs::create_directories(folder, error);
                       const std::string app = GetAppFolder();
                       // Returning here still completes the call_once, so the copy isn't tried
                       // again in this process.
                       if (app.empty())
                           return;
                       const fs::path shipped = NativePath(app + "/Snippets");
                       if (fs::is_directory(shipped, error))
                           fs::copy(shipped, folder,
                                    fs::copy_options::recursive | fs::copy_options::skip_existing,
                                    error);
                   });
}

// With folders false this gives everything that isn't a directory. A folder that can't be opened
// gives an empty list. Sorting is needed because directory iteration has no specified order.
std::vector<fs::path> SortedEntries(const fs::path& folder, bool folders)
{
    std::vector<fs::path> entries;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_directory(error) == folders)
            entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The folder and every folder below it, depth first, each with its depth.
void ListFolders(const fs::path& folder, int32_t depth,
                 std::vector<std::pair<fs::path, int32_t>>& folders)
{
    folders.emplace_back(folder, depth);
    for (const fs::path& child : SortedEntries(folder, true))
        ListFolders(child, depth + 1, folders);
}

} // namespace

std::string GetScriptSnippetFolder()
{
    return GetUserDataFolder() + "/Snippets";
}

// Names, levels and folder flags run in parallel, one element per menu entry, while texts has
// elements for files only. A folder's own files come before its subfolders, and an entry is at
// most one level deeper than the one before it.
void CInstRubyEdit::LoadSnippets()
{
    PrepareSnippetFolder();
    std::vector<std::pair<fs::path, int32_t>> folders;
    ListFolders(NativePath(GetScriptSnippetFolder()), 0, folders);
    m_snippetNames.clear();
    m_snippetLevels.clear();
    m_snippetTexts.clear();
    m_snippetIsFolder.clear();
    for (const auto& [folder, depth] : folders)
    {
        if (depth > 0)
        {
            m_snippetNames.push_back(folder.filename().string());
            m_snippetLevels.push_back(depth);
            m_snippetIsFolder.push_back(true);
        }
        for (const fs::path& file : SortedEntries(folder, false))
        {
            // The extension match is exact, so "a.TXT" is skipped.
            if (file.extension() != ".txt" || file.stem() == kDefaultCodeName)
                continue;
            // Opened before anything is pushed, so an unreadable file leaves no name without a
            // text.
            std::ifstream stream(file, std::ios::binary);
            if (!stream)
                continue;
            m_snippetNames.push_back(file.stem().string());
            m_snippetLevels.push_back(depth + 1);
            m_snippetIsFolder.push_back(false);
            m_snippetTexts.emplace_back(std::istreambuf_iterator<char>(stream),
                                        std::istreambuf_iterator<char>());
        }
    }
}

void CInstRubyEdit::BuildSnippetMenu(platform::PopupMenu& menu)
{
    LoadSnippets();
    std::vector<platform::PopupMenu*> open{&menu};
    // Counts files only, so a command's offset from kSnippetCommandBase is its index in the
    // snippet texts.
    uint32_t file = 0;
    for (size_t i = 0; i < m_snippetNames.size(); ++i)
    {
        const int32_t level = m_snippetLevels[i];
        // Only a folder can be followed by a deeper entry, so this never holds for a file.
        const bool opens = i + 1 < m_snippetNames.size() && m_snippetLevels[i + 1] > level;
        if (opens)
        {
            auto sub = std::make_shared<platform::PopupMenu>();
            open.back()->AppendSubMenu(0, sub, m_snippetNames[i]);
            open.push_back(sub.get());
            continue;
        }
        // A folder with nothing listed below it gets an empty submenu that isn't pushed on the
        // stack.
        if (m_snippetIsFolder[i])
            open.back()->AppendSubMenu(0, std::make_shared<platform::PopupMenu>(),
                                       m_snippetNames[i]);
        else
            open.back()->AppendItem(0, kSnippetCommandBase + file++, m_snippetNames[i]);
        // Back out of the submenus that end here.
        const int32_t next = i + 1 < m_snippetLevels.size() ? m_snippetLevels[i + 1] : 1;
        // Keeps the stack as long as the next entry's level. After a file at level 3 with level 1
        // next, two menus are popped and only the top menu remains.
        for (int32_t depth = level; depth > next && open.size() > 1; --depth)
            open.pop_back();
    }
    menu.AppendSeparator();
    menu.AppendItem(0, kCommandSetDefault, "Set Default");
    menu.AppendItem(0, kCommandSaveSnippet, "Save Snippet...");
    menu.AppendItem(0, kCommandOpenSnippets, "Open Snippets Folder...");
}

// Indexes match the menu built last, since LoadSnippets refills the list on each build.
const std::vector<std::string>& CInstRubyEdit::GetSnippetTexts() const
{
    return m_snippetTexts;
}
