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

std::unique_ptr<CPluginFile> CPluginFile::Read(const std::string& libraryPath)
{
    std::unique_ptr<CPluginFile> file(new CPluginFile(libraryPath));
    file->ReadContainer();
    file->ReadHeader();
    return file;
}

std::unique_ptr<CPluginFile> CPluginFile::FromSchematic(std::vector<uint8_t> schematic,
                                                        const std::string& libraryPath)
{
    std::unique_ptr<CPluginFile> file(new CPluginFile(libraryPath));
    platform::MemFile stream(std::move(schematic));
    file->m_schematicFile = std::make_unique<platform::MemFile>(UnzipSchematicStream(stream));
    file->ReadHeader();
    return file;
}

CPluginFile::~CPluginFile()
{
    if (!m_extractionFolder.empty())
        DeleteFolderRecursive(m_extractionFolder);
}

void CPluginFile::ReadContainer()
{
    CContainerReader reader;
    std::string folder = GetExtractionFolder();
    if (!reader.Read(m_path, folder))
        platform::ThrowFileCorrupted();
    std::unique_ptr<platform::MemFile> schematic = reader.HandOverEntries();
    // Every export writes a schematic; a container without one is as unusable as a damaged one.
    if (!schematic)
        platform::ThrowFileCorrupted();
    // Every instance reads the schematic: it is unzipped once, here.
    m_schematicFile = std::make_unique<platform::MemFile>(UnzipSchematicStream(*schematic));
}

void CPluginFile::ReadHeader()
{
    CSchematicHeader header;
    ReadArchiveBytes(*m_schematicFile,
                     [&header](platform::Archive& ar) { ReadSchematicHeader(ar, header); });
    m_header = header;
}

std::string CPluginFile::GetExtractionFolder()
{
    std::lock_guard lock(m_folderMutex);
    if (m_extractionFolder.empty())
        m_extractionFolder = CreateExtractionFolder();
    return m_extractionFolder;
}

std::string CPluginFile::FindExtractionFolder()
{
    std::lock_guard lock(m_folderMutex);
    return m_extractionFolder;
}

CVst2App::~CVst2App()
{
    // The process is going: components destroyed from here on leave the engines and modules
    // that may be gone already alone.
    platform::GetProcessState().tearingDown.store(true);
    FreeMidiInDevices();
    FreeMidiOutDevices();
    FreeSymbolTables();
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

void CVst2App::Start(std::unique_ptr<CPluginFile> file)
{
    std::lock_guard lock(m_filesMutex);
    m_mainFile = std::move(file);
    m_started = true;
}

void CVst2App::StartFromLibrary(const std::string& libraryPath)
{
    StartInRunMode(kPluginRunMode);
    SetDllPath(libraryPath);
    std::unique_ptr<CPluginFile> file = CPluginFile::Read(libraryPath);
    // The SDK modules of every file share one registry, which keeps the first image of a name
    // and looks for module files in the main file's folder.
    CSdkModuleRegistry::GetInstance().SetExtractionFolder(file->GetExtractionFolder());
    Start(std::move(file));
}

void CVst2App::StartFromSchematic(std::vector<uint8_t> schematic, const std::string& libraryPath)
{
    StartInRunMode(kPluginRunMode);
    SetDllPath(libraryPath);
    Start(CPluginFile::FromSchematic(std::move(schematic), libraryPath));
}

CPluginFile& CVst2App::GetFile(const std::string& libraryPath)
{
    std::lock_guard lock(m_filesMutex);
    if (!m_mainFile)
        platform::ThrowFileCorrupted();
    if (libraryPath == m_mainFile->GetPath())
        return *m_mainFile;
    std::unique_ptr<CPluginFile>& file = m_otherFiles[libraryPath];
    if (!file)
    {
        try
        {
            file = CPluginFile::Read(libraryPath);
        }
        catch (...)
        {
            m_otherFiles.erase(libraryPath);
            throw;
        }
    }
    return *file;
}

std::string CVst2App::GetExtractionFolder()
{
    CPluginFile* file = GetMainFile();
    return file ? file->GetExtractionFolder() : std::string();
}

const CSchematicHeader& CVst2App::GetHeader() const
{
    static const CSchematicHeader none;
    return m_mainFile ? m_mainFile->GetHeader() : none;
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
    std::lock_guard lock(m_filesMutex);
    m_mainFile.reset();
    m_otherFiles.clear();
    m_started = false;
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
    m_startServices = nullptr;
    m_stopServices = nullptr;
}
