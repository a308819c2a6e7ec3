#include "engine/Vst2App.h"

#include "asm/WaveTables.h"
#include "engine/ContainerReader.h"
#include "engine/ImagePool.h"
#include "engine/MidiDevices.h"
#include "engine/Paths.h"
#include "engine/SchematicArchive.h"
#include "hardware/SdkModuleRegistry.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sys/ModulePath.h"
#include "platform/ui/Cursor.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbolTable.h"
#include "script/RubyInterpreter.h"

namespace
{

constexpr int32_t kPluginRunMode = 2;
constexpr int32_t kOldestFileVersion = 78;

} // namespace

int32_t GetOldestFileVersion()
{
    return kOldestFileVersion;
}

std::string GetProductName()
{
    return "Velmorant";
}

CVst2App& CVst2App::Get()
{
    static CVst2App app;
    return app;
}

CVst2App::~CVst2App()
{
    // The process is going: components destroyed from here on leave the engines and modules
    // that may be gone already alone.
    platform::GetProcessState().tearingDown.store(true);
    FreeMidiInDevices();
    FreeMidiOutDevices();
    FreeSymbolTables();
    if (!m_extractionFolder.empty())
        DeleteFolderRecursive(m_extractionFolder);
}

void CVst2App::InitInstance()
{
    StartFromLibrary(platform::GetOwnModulePath());
    // The first instance starts the script interpreter (or takes up the parked one); the
    // last one parks it, since the interpreter cannot start twice in a process.
    SetProcessServices(
        [this]
        {
            CRubyInterpreter& interpreter = CRubyInterpreter::Instance();
            interpreter.SetExtractionFolder(GetExtractionFolder());
            interpreter.StartThread();
        },
        DestroyRubyInterpreter);
}

void CVst2App::StartFromLibrary(const std::string& libraryPath)
{
    std::lock_guard lock(m_loadMutex);
    StartInRunMode(kPluginRunMode);
    SetDllPath(libraryPath);
    ReadContainer(libraryPath);
    ReadHeader();
    m_started = true;
}

void CVst2App::StartFromSchematic(std::vector<uint8_t> schematic, const std::string& libraryPath)
{
    std::lock_guard lock(m_loadMutex);
    StartInRunMode(kPluginRunMode);
    SetDllPath(libraryPath);
    platform::MemFile stream(std::move(schematic));
    m_schematicFile = std::make_unique<platform::MemFile>(UnzipSchematicStream(stream));
    ReadHeader();
    m_started = true;
}

void CVst2App::ReadContainer(const std::string& libraryPath)
{
    CContainerReader reader;
    std::string folder = GetExtractionFolder();
    if (!reader.Read(libraryPath, folder))
        platform::ThrowFileCorrupted();
    CSdkModuleRegistry::GetInstance().SetExtractionFolder(folder);
    std::unique_ptr<platform::MemFile> schematic = reader.HandOverEntries();
    // Every export writes a schematic; a container without one is as unusable as a damaged one.
    if (!schematic)
        platform::ThrowFileCorrupted();
    // Every instance reads the schematic: it is unzipped once, here.
    m_schematicFile = std::make_unique<platform::MemFile>(UnzipSchematicStream(*schematic));
}

void CVst2App::ReadHeader()
{
    CSchematicHeader header;
    ReadArchiveBytes(*m_schematicFile,
                     [&header](platform::Archive& ar) { ReadSchematicHeader(ar, header); });
    m_header = header;
}

std::string CVst2App::GetExtractionFolder()
{
    std::lock_guard lock(m_folderMutex);
    if (m_extractionFolder.empty())
        m_extractionFolder = CreateExtractionFolder();
    return m_extractionFolder;
}

void CVst2App::FreeSymbolTables()
{
    FreePrimitiveSymbols();
    FreeConnectorSymbols();
}

void CVst2App::ExitInstance()
{
    FreeSymbolTables();
    GetProcessImagePool().Clear();
    {
        std::lock_guard lock(m_loadMutex);
        m_schematicFile.reset();
        m_started = false;
    }
    std::lock_guard lock(m_folderMutex);
    if (!m_extractionFolder.empty())
        DeleteFolderRecursive(m_extractionFolder);
    m_extractionFolder.clear();
}

void CVst2App::OnInstanceCreated(CVst2Plugin* plugin)
{
    (void)plugin;
    std::lock_guard lock(m_instanceMutex);
    if (m_instanceCount.load() == 0 && m_startServices)
        m_startServices();
    ++m_instanceCount;
}

void CVst2App::OnInstanceDestroyed(CVst2Plugin* plugin)
{
    (void)plugin;
    std::lock_guard lock(m_instanceMutex);
    if (m_instanceCount.load() <= 0)
        return;
    if (--m_instanceCount == 0)
    {
        if (m_stopServices)
            m_stopServices();
        // The SDK modules stay loaded, shared by every instance, until the last one goes.
        CSdkModuleRegistry::GetInstance().FreeAllModules();
        // The wave tables' fill workers are joined; the tables themselves stay for the process,
        // since code made while they existed addresses them and a later instance may reuse it.
        WaitForWaveTables();
        // No component receives MIDI input: the devices close and their threads end.
        CloseMidiInDevices();
        // A pointer an instance hid shows again; the next instance starts with it shown.
        platform::ResetCursorDisplayCount();
    }
}

void CVst2App::SetProcessServices(std::function<void()> start, std::function<void()> stop)
{
    std::lock_guard lock(m_instanceMutex);
    m_startServices = std::move(start);
    m_stopServices = std::move(stop);
}

void CVst2App::Reset()
{
    ExitInstance();
    // The next start builds the tables afresh.
    ResetPrimitiveSymbolTable();
    ResetConnectorSymbolTable();
    std::lock_guard lock(m_instanceMutex);
    m_instanceCount = 0;
    m_header = CSchematicHeader();
    m_startServices = nullptr;
    m_stopServices = nullptr;
}
