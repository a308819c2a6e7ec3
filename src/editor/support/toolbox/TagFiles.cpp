/*
 * Rewrites the tag index on disk from the tags in memory. SaveTagFiles gathers the tags of the
 * modules and the keywords of the registered symbols, lists the files already present, writes the
 * file of each tag and last deletes what no tag claimed. TagFileBytes builds the contents
 * completely in memory, so a write starts with finished bytes. The overload for toolbox items only
 * converts its list and calls the other.
 */
#include "editor/support/toolbox/TagFiles.h"

#include "editor/support/graphics/GOToolboxItem.h"
#include "editor/support/toolbox/Module.h"
#include "engine/FileVersion.h"
#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "platform/Archive.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/PrimitiveSymbolTable.h"

#include <map>
#include <set>

namespace
{

constexpr uint8_t kNameRecord = 2;
constexpr uint8_t kModuleRecord = 2;
constexpr uint8_t kComponentRecord = 1;
constexpr uint8_t kEndRecord = 0;

std::string TagFileBytes(const std::string& tag, const std::vector<TaggedModule>& modules)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // The casts fix the field widths in the file. Name and module records share the byte 2, so the
    // name record has to stay first.
    archive << uint16_t(GetCurrentFileVersion()) << kNameRecord << ("tag:" + tag);
    for (const TaggedModule& module : modules)
        for (const std::string& carried : module.tags)
            if (carried == tag)
            {
                archive << kModuleRecord << module.path;
                // One record per module, even when its tag list repeats the tag.
                break;
            }
    for (int id = 0; id < kPrimitiveSymbolSlots; ++id)
    {
        const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
        if (symbol != nullptr && symbol->HasKeyword(tag))
            archive << kComponentRecord << uint16_t(id);
    }
    archive << kEndRecord;
    const std::vector<uint8_t>& bytes = file.GetBytes();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

std::string GetTagFilesFolder()
{
    return GetUserDataFolder() + "/Tags";
}

void SaveTagFiles(const std::vector<TaggedModule>& modules)
{
    // A set, so a tag carried many times is handled once; spellings that differ in case stay
    // separate entries.
    std::set<std::string> tags;
    for (const TaggedModule& module : modules)
        for (const std::string& tag : module.tags)
            if (!tag.empty())
                tags.insert(tag);
    for (int id = 0; id < kPrimitiveSymbolSlots; ++id)
        if (const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id))
            for (const std::string& keyword : symbol->GetKeywords())
                if (!keyword.empty())
                    tags.insert(keyword);

    // The tag files on disk, by their names in lower case: a tag is written to the file whose
    // name matches without regard to case, so that one file stays per name as on a file
    // system that ignores case; whatever no tag claims is stale.
    const std::string folder = GetTagFilesFolder();
    std::map<std::string, std::string> stale;
    std::map<std::string, std::string> files;
    std::vector<std::string> found;
    if (IsDirectory(folder))
        CollectFilesRecursive(folder, found, "tag", false, "", 1);
    for (const std::string& name : found)
    {
        // Of two files whose names differ only in case, the first one found is the one rewritten.
        files.emplace(LowerAscii(name), folder + "/" + name);
        stale.emplace(folder + "/" + name, name);
    }
    for (const std::string& tag : tags)
    {
        const std::string name = MakeValidFileName(tag) + ".tag";
        auto existing = files.find(LowerAscii(name));
        const std::string path = existing != files.end() ? existing->second : folder + "/" + name;
        // Claimed before the write, so an old file survives when writing fails.
        for (auto it = stale.begin(); it != stale.end();)
            it = LowerAscii(it->second) == LowerAscii(name) ? stale.erase(it) : std::next(it);
        CreateFolderPath(folder);
        // The path is recorded so that a later tag differing only in case reuses it: Foo creates
        // Foo.tag, and foo then rewrites that file.
        if (WriteFileReplacing(path, TagFileBytes(tag, modules)))
            files.emplace(LowerAscii(name), path);
    }
    for (const auto& [path, name] : stale)
        DeleteFileIfPresent(path);
}

void SaveTagFiles(const std::vector<CGOToolboxItem*>& items)
{
    std::vector<TaggedModule> modules;
    for (const CGOToolboxItem* item : items)
        if (item->GetModule() != nullptr)
            modules.push_back({item->GetModule()->GetPath(), item->GetTags()});
    SaveTagFiles(modules);
}
