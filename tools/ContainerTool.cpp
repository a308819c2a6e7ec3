// Appends a container to a copy of a plug-in, and lists or extracts the container of one.
// Its commands and options are in kTool below (and in --help).

#include "engine/ContainerEntry.h"
#include "engine/ContainerReader.h"
#include "engine/ContainerWriter.h"
#include "engine/Paths.h"
#include "host/CommandLine.h"
#include "platform/Archive.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// These ids tie a row of kOptions to its case in ParseEntries; a new option needs both.
enum ContainerOption
{
    kSchematic,
    kSdkModule,
    kFile,
    kEntry,
};

// The third column names the values in the order in which ParseEntries indexes them: for --file,
// values[0] is NAME and values[1] is PATH.
constexpr tools::CommandOption kOptions[] = {
    {kSchematic, "--schematic", "PATH", "the schematic stream, kept in memory as \"mod.vqx\""},
    {kSdkModule, "--sdk-module", "PATH", "an SDK module kept in memory under its file name"},
    {kFile, "--file", "NAME PATH", "a file written to the extraction folder as NAME"},
    {kEntry, "--entry", "NAME TYPE KIND PATH", "any entry"},
};

constexpr tools::ToolDescription kTool{
    "velmorant-container",
    "append PLUGIN OUTPUT ENTRY...\nlist FILE\nextract FILE FOLDER [NAME]",
    "append: writes OUTPUT, a copy of PLUGIN with a container of the entries appended; each "
    "ENTRY is one of the options below.\n"
    "\n"
    "list: one line per entry of FILE's container in the order the plug-in reads them (last "
    "added first): kind, type, offset, size and name, separated by tabs.\n"
    "\n"
    "extract: writes every entry of FILE's container (or those named NAME) below FOLDER, "
    "unscrambled.",
    kOptions,
};

// One entry to append: its name in the container, type, kind and the file it comes from.
struct NewEntry
{
    // Held as Windows-1252 text, as is path; ParseEntries converts both from the command line's
    // UTF-8.
    std::string name;
    int32_t type;
    int32_t kind;
    std::string path;
};

// Gathers the entries in a writer that works in a scratch folder of its own, then writes the
// output in one call. Once the folder exists, each way out removes it.
int Append(const std::string& plugin, const std::string& output,
           const std::vector<NewEntry>& entries)
{
    // Taking an error code keeps the filesystem calls from throwing for system errors, so a failed
    // clean-up does not change the result.
    std::error_code error;
    std::string scratch =
        (std::filesystem::temp_directory_path(error) / "velmorant-container-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the string must be writable and
    // afterwards holds the real folder name.
    if (mkdtemp(scratch.data()) == nullptr)
    {
        std::fprintf(stderr, "velmorant-container: cannot make a scratch folder\n");
        return tools::kExitFailed;
    }
    CContainerWriter writer(plugin, scratch);
    // Entries are added in command-line order. The first one that cannot be opened ends the call
    // before Write is reached.
    for (const NewEntry& entry : entries)
        if (!writer.AddFile(entry.name, entry.type, entry.kind, entry.path))
        {
            std::fprintf(stderr, "velmorant-container: cannot open %s\n", entry.path.c_str());
            std::filesystem::remove_all(scratch, error);
            return tools::kExitFailed;
        }
    int result = writer.Write(output);
    std::filesystem::remove_all(scratch, error);
    // Write's result is the index into this table, so the texts must keep the order of its codes,
    // and a new code needs a text here.
    static const char* const kMessages[] = {"", "no entries given", "copying the plug-in failed",
                                            "writing the container failed"};
    if (result != kContainerWriteDone)
    {
        std::fprintf(stderr, "velmorant-container: %s\n", kMessages[result]);
        return tools::kExitFailed;
    }
    return tools::kExitDone;
}

// Opens the file and fills entries from its directory. The open file goes back to the caller
// because Extract later reads the entries' bytes from it. On failure the message is already
// printed, so callers just return their exit code.
bool ReadDirectory(const std::string& path, std::unique_ptr<platform::DiskFile>& file,
                   std::vector<CContainerEntry>& entries)
{
    try
    {
        file = std::make_unique<platform::DiskFile>(platform::Cp1252ToUtf8(path),
                                                    platform::DiskFile::kRead);
        if (ReadContainerDirectory(*file, entries))
            return true;
        std::fprintf(stderr, "velmorant-container: %s holds no container\n", path.c_str());
    }
    catch (const platform::ArchiveException& error)
    {
        std::fprintf(stderr, "velmorant-container: %s: %s\n", path.c_str(), error.what());
    }
    return false;
}

int List(const std::string& path)
{
    std::unique_ptr<platform::DiskFile> file;
    std::vector<CContainerEntry> entries;
    if (!ReadDirectory(path, file, entries))
        return tools::kExitFailed;
    // Prints kind before type, the reverse of their order in NewEntry and on the command line. The
    // name is turned into UTF-8 for output.
    for (const CContainerEntry& entry : entries)
        std::printf("%d\t%d\t%u\t%u\t%s\n", int(entry.m_kind), int(entry.m_type),
                    unsigned(entry.m_offset), unsigned(entry.m_size),
                    platform::Cp1252ToUtf8(entry.m_name).c_str());
    return tools::kExitDone;
}

// Writes the entries of the container in `path` (all, or those named `name`) below `folder`.
int Extract(const std::string& path, const std::string& folder,
            const std::optional<std::string>& name)
{
    std::unique_ptr<platform::DiskFile> file;
    std::vector<CContainerEntry> entries;
    if (!ReadDirectory(path, file, entries))
        return tools::kExitFailed;
    // One failed entry makes the whole call fail, but the loop goes on and the other entries are
    // still written.
    int status = tools::kExitDone;
    bool found = false;
    for (const CContainerEntry& entry : entries)
    {
        // Without a name every entry passes. With one, the comparison is exact, and several
        // entries of the same name all match.
        if (name && entry.m_name != *name)
            continue;
        found = true;
        // No path comes back for a name that would lead outside the folder. Such an entry is
        // reported and skipped.
        std::optional<std::string> target = ContainerExtractionPath(folder, entry.m_name);
        if (!target)
        {
            std::fprintf(stderr, "velmorant-container: refused \"%s\": it leaves the folder\n",
                         entry.m_name.c_str());
            status = tools::kExitFailed;
            continue;
        }
        try
        {
            // The bytes are read before any folder or file is made, so an entry that cannot be
            // read leaves no empty file behind.
            std::vector<uint8_t> bytes = ReadContainerEntryBytes(*file, entry);
            CreateFolderPath(GetPathFolder(*target));
            platform::DiskFile out(platform::Cp1252ToUtf8(*target), platform::DiskFile::kWrite);
            out.Write(bytes.data(), bytes.size());
            // Flushing inside the try block lets a write error raised at this point count as a
            // failure of this entry.
            out.Flush();
        }
        catch (const platform::ArchiveException& error)
        {
            std::fprintf(stderr, "velmorant-container: %s\n", error.what());
            status = tools::kExitFailed;
        }
    }
    if (!found)
    {
        std::fprintf(stderr, "velmorant-container: no entry named %s\n", name->c_str());
        return tools::kExitFailed;
    }
    return status;
}

// The entries that the options name, in the order given.
std::vector<NewEntry> ParseEntries(const tools::CommandLine& line)
{
    std::vector<NewEntry> entries;
    // The order given is kept because it shows later: the plug-in reads the entries last added
    // first.
    for (const tools::GivenOption& given : line.GetOptions())
    {
        std::vector<std::string> values;
        for (const std::string& value : given.values)
            values.push_back(platform::Utf8ToCp1252(value));
        switch (ContainerOption(given.Id()))
        {
        case kSchematic:
            // The name is fixed, so the user gives only the path.
            entries.push_back(
                {"mod.vqx", kContainerTypeSchematic, kContainerKindMemory, values[0]});
            break;
        case kSdkModule:
            // The folder part is dropped: "build/sdk/filter.so" is stored as "filter.so".
            entries.push_back({std::filesystem::path(values[0]).filename().string(),
                               kContainerTypeSdkModule, kContainerKindMemory, values[0]});
            break;
        case kFile:
            // Unlike the two cases above, this kind is written to the extraction folder, so the
            // user chooses the name.
            entries.push_back({values[0], kContainerTypeFile, kContainerKindFile, values[1]});
            break;
        case kEntry:
            // The bounds are those of int32_t, so the casts cannot cut off a number that lies
            // within them.
            entries.push_back(
                {values[0],
                 int32_t(tools::ParseWholeNumber("--entry TYPE", values[1], INT32_MIN, INT32_MAX)),
                 int32_t(tools::ParseWholeNumber("--entry KIND", values[2], INT32_MIN, INT32_MAX)),
                 values[3]});
            break;
        }
    }
    return entries;
}

// Checks the whole call before any work starts. Wrong calls are thrown as UsageError, while the
// commands themselves report failures through their exit code.
int Run(const tools::CommandLine& line)
{
    // The command decides what follows it; its names for them make the messages.
    const std::string command =
        line.GetArguments({"COMMAND", "[ARGUMENT]", "[ARGUMENT]", "[ARGUMENT]"})[0];
    // The arguments are asked for again under the names that belong to the command. Square
    // brackets mark those that may be left out.
    std::vector<std::string> words;
    if (command == "append")
        words = line.GetArguments({"append", "PLUGIN", "OUTPUT"});
    else if (command == "list")
        words = line.GetArguments({"list", "FILE"});
    else if (command == "extract")
        words = line.GetArguments({"extract", "FILE", "FOLDER", "[NAME]"});
    else
        throw tools::UsageError("'" + command + "': unknown command");
    // Entry options with list or extract are refused, not silently ignored.
    if (command != "append" && !line.GetOptions().empty())
        throw tools::UsageError(std::string(line.GetOptions()[0].Name()) +
                                ": only append takes entries");
    // Names and paths inside the system are Windows-1252 text; the command line is UTF-8.
    for (std::string& word : words)
        word = platform::Utf8ToCp1252(word);
    if (command == "append")
    {
        std::vector<NewEntry> entries = ParseEntries(line);
        // This is checked before Append runs, so a call without entries counts as a wrong call and
        // makes no scratch folder.
        if (entries.empty())
            throw tools::UsageError("append: needs at least one ENTRY");
        return Append(words[1], words[2], entries);
    }
    if (command == "list")
        return List(words[1]);
    std::optional<std::string> name;
    // The command itself is words[0], so "extract FILE FOLDER NAME" makes four words and the name
    // is words[3]. With three words the name stays unset and all entries are extracted.
    if (words.size() == 4)
        name = words[3];
    return Extract(words[1], words[2], name);
}

} // namespace

int main(int argc, char** argv)
{
    return tools::RunTool(kTool, argc, argv, Run);
}
