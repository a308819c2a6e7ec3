#pragma once
// The plug-in's process-wide application object: started once when the first instance is
// asked for (run mode 2, the library's own path, the container at the end of its file, the
// schematic header), it keeps the schematic stream that every instance loads, counts the live
// instances and runs the first- and last-instance steps.

#include "graph/SchematicHeader.h"
#include "platform/Archive.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CVst2Plugin;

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

    // The container step of the start.
    void ReadContainer(const std::string& libraryPath);
    // Computed (and the folder made) on first use.
    std::string GetExtractionFolder();

    const CSchematicHeader& GetHeader() const { return m_header; }
    // The schematic's archive bytes (unzipped at the start, for ReadArchiveBytes) positioned at
    // their start, under the load lock: one instance reads them at a time. Null before the
    // start.
    platform::MemFile* GetSchematicFile() { return m_schematicFile.get(); }
    std::recursive_mutex& GetLoadMutex() { return m_loadMutex; }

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
    // devices, the symbol tables and the extraction folder go.
    ~CVst2App();
    void ReadHeader();
    // Frees the component descriptors and the connector records.
    static void FreeSymbolTables();

    std::string m_extractionFolder;
    CSchematicHeader m_header;
    std::unique_ptr<platform::MemFile> m_schematicFile;
    std::atomic<int32_t> m_instanceCount{0};
    std::atomic<bool> m_started{false};
    std::mutex m_instanceMutex;
    std::recursive_mutex m_loadMutex;
    std::mutex m_folderMutex;
    std::function<void()> m_startServices;
    std::function<void()> m_stopServices;
};

// The oldest format version of a schematic that can still be read.
int32_t GetOldestFileVersion();
// The product's display name.
std::string GetProductName();
