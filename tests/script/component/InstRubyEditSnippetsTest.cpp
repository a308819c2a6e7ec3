/*
 * Writes a tree of snippet files, has a script component build its menu from it, and compares the
 * menu, flattened to text, and the snippet texts with the expected ones.
 */
#include "ScriptComponentFixture.h"

#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"
#include "platform/ui/PopupMenu.h"

#include <filesystem>
#include <fstream>

namespace
{

void WriteFile(const std::string& path, const std::string& text)
{
    // A file stream creates no folders, so the parents come first: s/t/z.txt needs both s and s/t.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The menu as text: "label=id" for commands, "label[...]" for submenus, "-" for separators.
std::string Describe(const platform::PopupMenu& menu)
{
    std::string text;
    for (const platform::PopupMenu::Item& item : menu.GetItems())
    {
        if (!text.empty())
            text += " ";
        if (item.IsSeparator())
            text += "-";
        else if (item.subMenu)
            text += item.text + "[" + Describe(*item.subMenu) + "]";
        else
            text += item.text + "=" + std::to_string(item.commandId);
    }
    return text;
}

TEST_F(ScriptComponentTest, SnippetFilesAndFoldersMakeTheSnippetMenu)
{
    ScopedUserFolders folders;
    const std::string root = GetUserDataFolder() + "/Snippets";
    WriteFile(root + "/x.txt", "x code");
    WriteFile(root + "/{default}.txt", "default code");
    WriteFile(root + "/notes.md", "not a snippet");
    WriteFile(root + "/s/y.txt", "y code");
    WriteFile(root + "/s/t/z.txt", "z code");
    // Written last but expected first: the order follows names, not creation.
    WriteFile(root + "/w.txt", "w code");
    std::filesystem::create_directories(root + "/empty");
    CInstRubyEdit* script = AddScript({}, {}, "");
    platform::PopupMenu menu;
    script->BuildSnippetMenu(menu);
    // Files precede folders at each level and ids run on into submenus. notes.md and {default}.txt
    // get no entry, but the empty folder does.
    EXPECT_EQ(Describe(menu), "w=61200 x=61201 empty[] s[y=61202 t[z=61203]] - "
                              "Set Default=61000 Save Snippet...=61001 "
                              "Open Snippets Folder...=61002");
    // Texts follow the ids from 61200: y=61202 is element 2, "y code".
    EXPECT_EQ(script->GetSnippetTexts(),
              (std::vector<std::string>{"w code", "x code", "y code", "z code"}));
}

} // namespace
