#pragma once
// The plug-in's process-wide application object: started once when the first instance is
// asked for (run mode 2, the library's own path, the container at the end of its file, the
// schematic header), it keeps the schematic stream that every instance loads, counts the live
// instances and runs the first- and last-instance steps.
//
// It serves the library's own file and every other plug-in file of the same build that the
// process loads (platform/sys/ProcessAnchor.h): each file has its container, header and
// extraction folder (CPluginFile); the instances of every file count together.

#include "graph/SchematicHeader.h"
#include "platform/Archive.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CVst2Plugin;

// One plug-in file: its path, the schematic read from the container at its end (unzipped once,
// for every instance), the schematic's header, and the folder the container's files go to.
class CPluginFile
{
public:
    // The container of the file at libraryPath. Throws "File corrupted!"
    // (platform::ArchiveException) when the file has no container, a damaged one or one
    // without a schematic, and BadMagicException when the schematic does not begin with the
    // header's magic.
    static std::unique_ptr<CPluginFile> Read(const std::string& libraryPath);
    // A schematic stream at hand, without a container (tests, tools).
    static std::unique_ptr<CPluginFile> FromSchematic(std::vector<uint8_t> schematic,
                                                      const std::string& libraryPath);
    // The extraction folder goes with the file.
    ~CPluginFile();
    CPluginFile(const CPluginFile&) = delete;
    CPluginFile& operator=(const CPluginFile&) = delete;

    const std::string& GetPath() const { return m_path; }
    const CSchematicHeader& GetHeader() const { return m_header; }
    // The schematic's archive bytes positioned at their start, under the load lock: one
    // instance reads them at a time.
    platform::MemFile* GetSchematicFile() { return m_schematicFile.get(); }
    std::recursive_mutex& GetLoadMutex() { return m_loadMutex; }
    // Computed (and the folder made) on first use.
    std::string GetExtractionFolder();
    // The folder when it was made (a container was read), else empty.
    std::string FindExtractionFolder();

private:
    explicit CPluginFile(const std::string& libraryPath) : m_path(libraryPath) {}
    void ReadContainer();
    void ReadHeader();

    const std::string m_path;
    CSchematicHeader m_header;
    std::unique_ptr<platform::MemFile> m_schematicFile;
    std::recursive_mutex m_loadMutex;
    std::mutex m_folderMutex;
    std::string m_extractionFolder;
};

class CVst2App
{
public:
    // The one application object of the process.
    static CVst2App& Get();

    // The start at load, for the library's own file: StartFromLibrary with its path; the
    // script interpreter becomes the service of the first and last instance.
    void InitInstance();
    // Run mode 2, the library path, the container of that file (ReadContainer), then the
    // header. Throws "File corrupted!" (platform::ArchiveException) when the file has no
    // container, a damaged one or one without a schematic, and BadMagicException when the
    // schematic does not begin with the header's magic.
    void StartFromLibrary(const std::string& libraryPath);
    // The same start from a schematic stream at hand, without a container (tests, tools).
    void StartFromSchematic(std::vector<uint8_t> schematic, const std::string& libraryPath);
    bool IsStarted() const { return m_started; }
    // The unload: the component descriptors and connector records, the process image pool,
    // the schematic stream and the extraction folder go.
    void ExitInstance();

    // The library's own file (or the schematic the start was given); null before the start.
    CPluginFile* GetMainFile() { return m_mainFile.get(); }
    // The plug-in file at the path: the main file, or another file of the same build, whose
    // container is read on its first use (throwing as StartFromLibrary does; a file that failed
    // is tried again at its next use). Needs the start.
    CPluginFile& GetFile(const std::string& libraryPath);
    // The main file's extraction folder and header.
    std::string GetExtractionFolder();
    const CSchematicHeader& GetHeader() const;

    // Counting of live instances: the first instance starts the per-process services, the
    // last one stops them. Both steps are serialised, since hosts may make and close instances
    // on several threads.
    void OnInstanceCreated(CVst2Plugin* plugin);
    void OnInstanceDestroyed(CVst2Plugin* plugin);
    int32_t GetInstanceCount() const { return m_instanceCount.load(); }
    // The services started for the first instance and stopped after the last one.
    void SetProcessServices(std::function<void()> start, std::function<void()> stop);

    // Back to the state before the start; for tests.
    void Reset();

private:
    CVst2App() = default;
    // At unload or process exit: the process-wide teardown flag is set first, then the MIDI
    // devices, the symbol tables and the files' extraction folders go.
    ~CVst2App();
    void Start(std::unique_ptr<CPluginFile> file);
    // Frees the component descriptors and the connector records.
    static void FreeSymbolTables();

    // Set by the start, under m_filesMutex; the main file stays until ExitInstance, the others
    // until the process ends (instances of them may still be open).
    std::unique_ptr<CPluginFile> m_mainFile;
    std::map<std::string, std::unique_ptr<CPluginFile>> m_otherFiles;
    std::mutex m_filesMutex;
    std::atomic<int32_t> m_instanceCount{0};
    std::atomic<bool> m_started{false};
    std::mutex m_instanceMutex;
    std::function<void()> m_startServices;
    std::function<void()> m_stopServices;
};

// The oldest format version of a schematic that can still be read.
int32_t GetOldestFileVersion();
// The product's display name.
std::string GetProductName();
