// The global script function extractGoalData: the goal entries of the module files in a folder
// tree, as nested Hashes.

#include "engine/Paths.h"
#include "engine/Synth.h"
#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptConsole.h"

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace
{

// The last part of a path, trailing separators ignored.
std::string FolderName(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return GetPathFileName(path);
}

// A module file's goal entries: "name,1,seconds" gives the seconds, any other "name,number" -1;
// an entry without a comma is skipped.
VALUE GoalEntries(const std::string& path)
{
    VALUE entries = rb_hash_new();
    for (const std::string& text : ReadModuleFileInfo(path))
    {
        const size_t comma = text.find(',');
        if (comma == std::string::npos)
            continue;
        long value = -1;
        if (comma + 1 < text.size() && text[comma + 1] == '1')
        {
            const size_t second = text.find(',', comma + 1);
            if (second != std::string::npos)
                value = std::strtol(text.c_str() + second + 1, nullptr, 10);
        }
        rb_hash_aset(entries, ToValue(ToScriptString(text.substr(0, comma))), LONG2NUM(value));
    }
    return entries;
}

// Each folder's entry goes into the Hash at the front of the list, while the Hashes of folders
// with subfolders join at its back: the folders' entries stay where scripts look for them.
VALUE ExtractGoalData(VALUE, VALUE folderValue)
{
    const std::string folder = ScriptToString(FromValue(folderValue));
    std::vector<std::string> folders{folder};
    std::vector<int> depths{0};
    ListSubfoldersRecursive(folder, folders, depths);

    VALUE result = rb_hash_new();
    std::deque<VALUE> parents{result};
    int previousDepth = 0;
    for (size_t i = 0; i < folders.size(); ++i)
    {
        if (depths[i] < previousDepth)
            for (int drop = previousDepth - depths[i]; drop > 0 && parents.size() > 1; --drop)
                parents.pop_front();
        previousDepth = depths[i];
        const VALUE parent = parents.front();
        const VALUE key = ToValue(ToScriptString(FolderName(folders[i])));
        VALUE entry = rb_hash_new();
        rb_hash_aset(parent, key, entry);
        if (i + 1 < folders.size() && depths[i + 1] > depths[i])
        {
            parents.push_back(entry);
            continue;
        }
        std::vector<std::string> files;
        CollectFilesRecursive(folders[i], files, "vqm", false, "", 1);
        if (files.empty())
        {
            parents.push_back(entry);
            continue;
        }
        for (std::string name : files)
        {
            const std::string path = folders[i] + "/" + name;
            SplitFileExtension(name);
            rb_hash_aset(entry, ToValue(ToScriptString(name)), GoalEntries(path));
        }
    }
    RB_GC_GUARD(result);
    return result;
}

} // namespace

void DefineScriptGoalDataFunction()
{
    rb_define_global_function("extractGoalData", ExtractGoalData, 1);
}
