/*
 * Collects Ruby files into the container by one of two routes, then adds the certificate whichever
 * route ran. The loaded route asks the interpreter for its features and load path, brings both to
 * one path form and strips the matching folder from each file. The folder route searches the
 * application folder and keeps the relative paths found there.
 */
#include "editor/support/export/ScriptLibraries.h"

#include "engine/ContainerWriter.h"
#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "graph/ExportTarget.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Folders of the library searched in full, at any depth.
constexpr int kAnyDepth = 1 << 20;

// One separator throughout, absolute when it names a folder or file below one.
std::string ScriptPath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    // A bare name such as "thread.rb" has no separator and is returned as it is.
    return path.find('/') != std::string::npos ? GetFullPath(path) : path;
}

void AddLoadedLibraries(CContainerWriter& writer)
{
    std::vector<std::string> features;
    std::vector<std::string> loadPath;
    RunScriptLoadPathQuery(features, loadPath);
    // An empty entry would match every feature and carry it under its absolute path.
    loadPath.erase(std::remove(loadPath.begin(), loadPath.end(), std::string()), loadPath.end());
    // The closing separator keeps "/r/lib" from matching "/r/library/x.rb" and leaves no leading
    // separator on the stored name.
    for (std::string& folder : loadPath)
        folder = AddTrailingBackslash(ScriptPath(folder));
    for (const std::string& feature : features)
    {
        // The length test comes first because size() - 3 is unsigned and would wrap for shorter
        // names.
        if (feature.size() < 3 || LowerAscii(feature.substr(feature.size() - 3)) != ".rb")
            continue;
        const std::string path = ScriptPath(feature);
        if (!FileExists(path))
            continue;
        for (const std::string& folder : loadPath)
        {
            if (StartsWith(path, folder))
            {
                // With the folder "/r/lib/", "/r/lib/set/a.rb" is stored as "set/a.rb".
                writer.AddFile(path.substr(folder.size()), kContainerTypeFile, kContainerKindFile,
                               path);
                // Load-path order decides when folders nest, and the file is added once.
                break;
            }
        }
    }
}

void AddLibraryFolders(CContainerWriter& writer, bool is64Bit)
{
    const std::string base = AddTrailingBackslash(GetAppFolder());
    std::vector<std::string> files;
    for (const char* folder : {"RubyInc", is64Bit ? "RubyBin64" : "RubyBin32"})
        CollectFilesRecursive(base, files, "rb", false, folder, kAnyDepth);
    for (const std::string& file : files)
        writer.AddFile(file, kContainerTypeFile, kContainerKindFile, base + file);
}

} // namespace

void AddScriptLibraries(CContainerWriter& writer, bool loadedOnly, bool is64Bit)
{
    if (loadedOnly)
        AddLoadedLibraries(writer);
    else
        AddLibraryFolders(writer, is64Bit);
    writer.AddFile("cert.pem", kContainerTypeCertificate, kContainerKindFile,
                   AddTrailingBackslash(GetAppFolder()) + "cert.pem");
}
