// Writing one exported file: the module stream, zipped in memory under a progress dialog,
// appended with the files it needs to a copy of the template of its kind and architecture.

#include "editor/support/export/ProgressDlg.h"
#include "editor/support/export/ScriptLibraries.h"
#include "engine/ContainerWriter.h"
#include "engine/Helpers.h"
#include "engine/MemoryDll.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/SchematicArchive.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "graph/SerializeProgress.h"
#include "hardware/SdkModuleAbi.h"
#include "hardware/SdkModuleRecord.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/StringTable.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The script-library field: carried from this value on, only the loaded files at one more.
constexpr int32_t kScriptLibrariesOn = 16;
constexpr int32_t kScriptLibrariesLoadedOnly = 17;

struct ExportText
{
    unsigned id;
    const char* fallback;
};

// The texts of one kind of file: its progress text and its failure message.
struct ExportFileKind
{
    ExportText progress;
    ExportText failure;
};

const ExportFileKind kProgramFile = {{19202, "Exporting the program..."},
                                     {0, "Couldn't create Executable!"}};
const ExportFileKind kVst2File = {{19198, "Exporting the VST 2 plug-in..."},
                                  {19199, "Couldn't create the VST 2 plug-in!"}};
const ExportFileKind kVst3File = {{19200, "Exporting the VST 3 plug-in..."},
                                  {19201, "Couldn't create the VST 3 plug-in!"}};
const ExportText kMissingCompanions = {
    19205, "These SDK module files cannot go into the export and were left out:\n"};

std::string Text(const ExportText& text)
{
    return text.id == 0 ? std::string(text.fallback)
                        : platform::LoadResourceStringOr(text.id, text.fallback);
}

// What one file carries besides the module stream.
struct ExportFileOptions
{
    bool embedDlls = false;
    int32_t scriptLibraries = 0;
};

int32_t CountSchematicModules(CSynth* synth)
{
    CSchematicStatistics statistics;
    if (synth != nullptr && synth->m_rootContainer != nullptr)
        synth->m_rootContainer->m_content->CountStatistics(statistics, false);
    return statistics.m_modules;
}

// Told once the progress dialog is gone and the working copy deleted.
void ReportFailure(const ExportFileKind& kind)
{
    platform::MessageBox(Text(kind.failure), "", platform::kMbOk | platform::kMbIconWarning);
}

// The module stream zipped in memory, under the progress dialog; false when the user
// cancelled it (or the archive failed, which is reported).
bool SaveModuleStream(CInstCustom& module, const ExportFileKind& kind,
                      const std::function<void(platform::Archive&)>& save,
                      platform::MemFile& stream, CSerializeProgress& progress, CProgressDlg& dialog)
{
    CSynth* synth = module.GetSynth();
    progress.Attach(synth, CountSchematicModules(synth));
    dialog.m_text = Text(kind.progress);
    dialog.Create();
    progress.SetProgressBar(&dialog);
    try
    {
        CSchematicArchive archive(&stream, false, false);
        save(archive.GetArchive());
        archive.Close();
    }
    catch (const std::exception& error)
    {
        // Archive failures and limits of the stored form (too many components or links).
        platform::Log(std::string("Cannot write the module stream: ") + error.what());
        dialog.DestroyWindow();
        ReportFailure(kind);
        return false;
    }
    return !progress.IsCancelled();
}

// The file from the template (or the working copy made of it) with the stream and the files
// the options ask for; false when the writer failed (the caller reports it).
bool WriteContainer(CInstCustom& module, const std::string& templatePath,
                    const std::string& targetPath, const std::string& folder,
                    platform::MemFile& stream, const ExportFileOptions& options, bool is64Bit)
{
    CreateFolderPath(folder);
    CContainerWriter writer(templatePath, GetUserDataFolder());
    stream.Seek(0);
    writer.AddStream("mod.vqx", kContainerTypeSchematic, kContainerKindMemory, &stream);
    if (options.embedDlls)
        module.AddCompanionFiles(writer, is64Bit);
    if (options.scriptLibraries >= kScriptLibrariesOn)
        AddScriptLibraries(writer, options.scriptLibraries == kScriptLibrariesLoadedOnly, is64Bit);
    return writer.Write(targetPath) == kContainerWriteDone;
}

bool WritePluginFile(CInstCustom& module, const std::string& templatePath,
                     const std::string& targetPath, const std::string& folder,
                     const ExportFileOptions& options, const ExportFileKind& kind, bool is64Bit,
                     const std::function<void(platform::Archive&)>& save)
{
    platform::MemFile stream;
    CSerializeProgress progress;
    CProgressDlg dialog(module.GetSynth());
    if (!SaveModuleStream(module, kind, save, stream, progress, dialog))
        return false;
    const bool written =
        WriteContainer(module, templatePath, targetPath, folder, stream, options, is64Bit);
    progress.Complete();
    dialog.DestroyWindow();
    if (!written)
        ReportFailure(kind);
    return written;
}

// The SDK module hosts (type id 700) of the tree, depth first.
void CollectSdkModuleHosts(CInstCustom& module, std::vector<ISdkModuleHost*>& hosts)
{
    for (CInst* component : module.m_content->m_components)
    {
        if (component == nullptr)
            continue;
        if (auto* host = dynamic_cast<ISdkModuleHost*>(component))
            hosts.push_back(host);
        else if (component->IsCustom())
            CollectSdkModuleHosts(*static_cast<CInstCustom*>(component), hosts);
    }
}

} // namespace

bool CInstCustom::WriteExecutableFile(const std::string& path, const CExportExeSettings& settings,
                                      bool is64Bit)
{
    platform::MemFile stream;
    CSerializeProgress progress;
    CProgressDlg dialog(GetSynth());
    if (!SaveModuleStream(
            *this, kProgramFile,
            [&](platform::Archive& archive) { SaveExecutableStream(archive, settings, is64Bit); },
            stream, progress, dialog))
        return false;
    // The working copy of the template, named for this export alone so that a copy left by an
    // earlier or a simultaneous export is never used. A missing template leaves no copy, and the
    // container writer then reports the failure.
    platform::Guid guid;
    platform::CreateGuid(guid);
    const std::string copy =
        AddTrailingBackslash(GetUserDataFolder()) + "exesrc-" + GuidToString(guid) + ".dll";
    CopyFileOver(GetExeDllPath(is64Bit), copy);
    if (FileExists(settings.m_iconPath))
        ReplaceIconResource(copy, settings.m_iconPath);
    if (settings.m_compressWithUpx)
        RunCommandCaptureOutput(GetUpxExePath(), {"--compress-resources=0", copy}, GetAppFolder(),
                                true);
    const bool written =
        WriteContainer(*this, copy, path, settings.m_folder, stream,
                       {settings.m_embedAllDlls, settings.m_embedRubyLibs}, is64Bit);
    progress.Complete();
    dialog.DestroyWindow();
    DeleteFileIfPresent(copy);
    if (!written)
        ReportFailure(kProgramFile);
    return written;
}

bool CInstCustom::WriteVst2PluginFile(const std::string& path, const CExportVstSettings& settings,
                                      bool is64Bit)
{
    return WritePluginFile(*this, GetVst2TemplatePath(is64Bit), path, settings.m_pluginsFolder,
                           {settings.m_embedAllDlls, settings.m_embedRubyLibs}, kVst2File, is64Bit,
                           [&](platform::Archive& archive)
                           { SaveVst2Stream(archive, settings, is64Bit); });
}

bool CInstCustom::WriteVst3PluginFile(const std::string& path, const CExportVst3Settings& settings,
                                      bool is64Bit)
{
    return WritePluginFile(*this, GetVst3TemplatePath(is64Bit), path, settings.m_pluginsFolder,
                           {settings.m_embedAllDlls, settings.m_embedRubyLibs}, kVst3File, is64Bit,
                           [&](platform::Archive& archive)
                           { SaveVst3Stream(archive, settings, is64Bit); });
}

void CInstCustom::AddCompanionFiles(CContainerWriter& writer, bool is64Bit)
{
    std::vector<ISdkModuleHost*> hosts;
    CollectSdkModuleHosts(*this, hosts);
    // Module libraries are x86-64 shared objects whatever the architecture of the file, and
    // keep the extension that schematics and containers name them by.
    (void)is64Bit;
    const std::string suffix = kSdkModuleExtension;
    std::string missing;
    for (ISdkModuleHost* host : hosts)
    {
        const SdkModuleRecord* module = host->GetSdkModule();
        if (module == nullptr)
            continue;
        std::string file = module->dllPath;
        SplitFileExtension(file);
        file += suffix;
        const std::string name = module->name + suffix;
        const bool carried =
            module->embedding == kSdkEmbedInMemory || module->embedding == kSdkEmbedAsFile;
        if (!carried || !FileExists(file))
        {
            missing += (missing.empty() ? "" : "\n") + name;
            continue;
        }
        if (module->embedding == kSdkEmbedInMemory)
            writer.AddFile(name, kContainerTypeSdkModule, kContainerKindMemory, file);
        else
            writer.AddFile(name, kContainerTypeSdkModuleFile, kContainerKindFile, file);
    }
    if (!missing.empty())
        platform::MessageBox(Text(kMissingCompanions) + missing, "", platform::kMbOk);
}
