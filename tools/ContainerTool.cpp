// Appends a container to a copy of a plug-in, and lists or extracts the container of one.
//
//   velmorant-container append PLUGIN OUTPUT ENTRY...
//       ENTRY is one of
//         --schematic PATH            the schematic stream, kept in memory as "mod.vqx"
//         --sdk-module PATH           an SDK module kept in memory under its file name
//         --file NAME PATH            a file written to the extraction folder as NAME
//         --entry NAME TYPE KIND PATH any entry
//   velmorant-container list FILE
//       one line per entry in the order the plug-in reads them (last added first):
//       kind, type, offset, size and name, separated by tabs
//   velmorant-container extract FILE FOLDER [NAME]
//       writes every entry (or those named NAME) below FOLDER, unscrambled

#include "engine/ContainerEntry.h"
#include "engine/ContainerReader.h"
#include "engine/ContainerWriter.h"
#include "engine/Paths.h"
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

int Usage()
{
    std::fprintf(stderr,
                 "usage: velmorant-container append PLUGIN OUTPUT ENTRY...\n"
                 "         ENTRY: --schematic PATH | --sdk-module PATH | --file NAME PATH |\n"
                 "                --entry NAME TYPE KIND PATH\n"
                 "       velmorant-container list FILE\n"
                 "       velmorant-container extract FILE FOLDER [NAME]\n");
    return 2;
}

bool ParseInt(const std::string& text, int32_t& value)
{
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = int32_t(parsed);
    return true;
}

int Append(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Usage();
    std::error_code error;
    std::string scratch =
        (std::filesystem::temp_directory_path(error) / "velmorant-container-XXXXXX").string();
    if (mkdtemp(scratch.data()) == nullptr)
    {
        std::fprintf(stderr, "velmorant-container: cannot make a scratch folder\n");
        return 1;
    }
    CContainerWriter writer(args[0], scratch);
    for (size_t i = 2; i < args.size(); ++i)
    {
        const std::string& option = args[i];
        bool added = false;
        std::string path;
        if (option == "--schematic" && i + 1 < args.size())
        {
            path = args[++i];
            added = writer.AddFile("mod.vqx", kContainerTypeSchematic, kContainerKindMemory, path);
        }
        else if (option == "--sdk-module" && i + 1 < args.size())
        {
            path = args[++i];
            added = writer.AddFile(std::filesystem::path(path).filename().string(),
                                   kContainerTypeSdkModule, kContainerKindMemory, path);
        }
        else if (option == "--file" && i + 2 < args.size())
        {
            path = args[i + 2];
            added = writer.AddFile(args[i + 1], kContainerTypeFile, kContainerKindFile, path);
            i += 2;
        }
        else if (option == "--entry" && i + 4 < args.size())
        {
            int32_t type = 0, kind = 0;
            if (!ParseInt(args[i + 2], type) || !ParseInt(args[i + 3], kind))
            {
                std::filesystem::remove_all(scratch, error);
                return Usage();
            }
            path = args[i + 4];
            added = writer.AddFile(args[i + 1], type, kind, path);
            i += 4;
        }
        else
        {
            std::filesystem::remove_all(scratch, error);
            return Usage();
        }
        if (!added)
        {
            std::fprintf(stderr, "velmorant-container: cannot open %s\n", path.c_str());
            std::filesystem::remove_all(scratch, error);
            return 1;
        }
    }
    int result = writer.Write(args[1]);
    std::filesystem::remove_all(scratch, error);
    static const char* const kMessages[] = {"", "no entries given", "copying the plug-in failed",
                                            "writing the container failed"};
    if (result != kContainerWriteDone)
    {
        std::fprintf(stderr, "velmorant-container: %s\n", kMessages[result]);
        return 1;
    }
    return 0;
}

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

int List(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return Usage();
    std::unique_ptr<platform::DiskFile> file;
    std::vector<CContainerEntry> entries;
    if (!ReadDirectory(args[0], file, entries))
        return 1;
    for (const CContainerEntry& entry : entries)
        std::printf("%d\t%d\t%u\t%u\t%s\n", int(entry.m_kind), int(entry.m_type),
                    unsigned(entry.m_offset), unsigned(entry.m_size),
                    platform::Cp1252ToUtf8(entry.m_name).c_str());
    return 0;
}

int Extract(const std::vector<std::string>& args)
{
    if (args.size() != 2 && args.size() != 3)
        return Usage();
    std::unique_ptr<platform::DiskFile> file;
    std::vector<CContainerEntry> entries;
    if (!ReadDirectory(args[0], file, entries))
        return 1;
    int status = 0;
    bool found = false;
    for (const CContainerEntry& entry : entries)
    {
        if (args.size() == 3 && entry.m_name != args[2])
            continue;
        found = true;
        std::optional<std::string> path = ContainerExtractionPath(args[1], entry.m_name);
        if (!path)
        {
            std::fprintf(stderr, "velmorant-container: refused \"%s\": it leaves the folder\n",
                         entry.m_name.c_str());
            status = 1;
            continue;
        }
        try
        {
            std::vector<uint8_t> bytes = ReadContainerEntryBytes(*file, entry);
            CreateFolderPath(GetPathFolder(*path));
            platform::DiskFile out(platform::Cp1252ToUtf8(*path), platform::DiskFile::kWrite);
            out.Write(bytes.data(), bytes.size());
            out.Flush();
        }
        catch (const platform::ArchiveException& error)
        {
            std::fprintf(stderr, "velmorant-container: %s\n", error.what());
            status = 1;
        }
    }
    if (!found)
    {
        std::fprintf(stderr, "velmorant-container: no entry named %s\n", args[2].c_str());
        return 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    // Names and paths inside the system are Windows-1252 text; the command line is UTF-8.
    std::vector<std::string> args;
    for (int i = 2; i < argc; ++i)
        args.push_back(platform::Utf8ToCp1252(argv[i]));
    if (command == "append")
        return Append(args);
    if (command == "list")
        return List(args);
    if (command == "extract")
        return Extract(args);
    return Usage();
}
