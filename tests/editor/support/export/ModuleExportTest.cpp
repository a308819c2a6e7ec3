/*
 * Exports a small schematic made fresh for each test, then checks the files on disk, the dialogs
 * shown and the messages told. Tests enter at three depths: one file through WriteVst2PluginFile
 * or WriteExecutableFile, a whole command through ExportAsPlugin or ExportAsExecutable, or a
 * CContainerWriter filled directly and inspected without writing a target. Dialogs are answered by
 * scripts queued before the export and used up in the order the dialogs appear, so the queueing
 * order is part of each scenario. The whole commands take their settings from the preferences,
 * which must be filled first. Replaced shell openers and message handlers hold references to
 * locals, so they are put back before an ASSERT can leave the test early.
 */
#include "ExportFixture.h"
#include "editor/support/export/ExportExecutableDlg.h"
#include "editor/support/export/ProgressDlg.h"
#include "editor/support/export/ScriptLibraries.h"
#include "engine/ContainerWriter.h"
#include "engine/SchematicArchive.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"
#include "graph/SchematicHeader.h"
#include "hardware/SdkModuleRecord.h"
#include "hardware/SdkModuleRegistry.h"
#include "platform/ProcessState.h"
#include "platform/sys/ShellOpen.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/system/sdk/InstSdk.h"
#include "script/ScriptTestSupport.h"

#include <functional>

using exporttest::Entry;
using exporttest::ExportTest;
using exporttest::kTemplateBytes;
using exporttest::ReadEntries;
using exporttest::ReadFile;
using exporttest::WriteFile;

namespace
{

// An SDK module host that has loaded the module it is given.
class StandInSdkHost : public CInst, public ISdkModuleHost
{
public:
    // The host has to pass for an ordinary component of the given parent so that a walk over the
    // module's components meets it; position and size play no part in these tests.
    StandInSdkHost(CInstCustom* parent, SdkModuleRecord record)
        : CInst(kTypeIdSdkModuleHost, parent, {0.0f, 0.0f}), m_record(std::move(record))
    {
    }
    // Points into the host itself, so the record is valid only as long as the host lives.
    const SdkModuleRecord* GetSdkModule() override { return &m_record; }

    SdkModuleRecord m_record;
};

// The next dialog is cancelled as soon as it shows (for the progress dialog: while the module
// is saved).
void CancelNextDialog()
{
    // Queues one answer for one dialog. Which dialog that is depends on what was queued before:
    // alone it meets the first dialog shown, after ExportThroughVst2Page it meets the one that
    // follows the plug-in dialog.
    platform::OffscreenResponder::Get().QueueDialogScript(
        [](platform::Dialog& dialog) { dialog.Click(uint32_t(platform::kIdCancel)); });
}

// The plug-in dialog exports through the page's export button.
void ExportThroughVst2Page()
{
    platform::OffscreenResponder::Get().QueueDialogScript([](platform::Dialog& dialog)
                                                          { dialog.Click(8924); });
}

constexpr int kMonoOutputPin = 9;

} // namespace

TEST_F(ExportTest, APlainModuleCarriesOnlyItsStreamAfterTheTemplate)
{
    // The write is called directly, without the export command, so no plug-in dialog appears and
    // the progress dialog is the only one to account for.
    const std::string target = output / "Plain.so";
    ASSERT_TRUE(schematic.Root()->WriteVst2PluginFile(target, PlainSettings(true), true));
    EXPECT_EQ(ReadEntries(target),
              (std::set<Entry>{{"mod.vqx", kContainerTypeSchematic, kContainerKindMemory}}));
    // The template has to come first and unchanged, with the container behind it: the first 14
    // bytes of the file are compared with the 14 bytes of the template.
    EXPECT_EQ(ReadFile(target).substr(0, kTemplateBytes.size()), kTemplateBytes);
    // The progress dialog showed, and no working copy is left.
    EXPECT_EQ(platform::OffscreenResponder::Get().TakeShownDialogs(),
              std::vector<int>{CProgressDlg::kTemplateId});
    // A leftover working copy would show up here as a name with an extension; plain subfolders
    // have none and pass.
    for (const auto& entry : std::filesystem::directory_iterator(GetUserDataFolder()))
        EXPECT_EQ(entry.path().extension(), std::string()) << entry.path();
}

TEST_F(ExportTest, TheStreamEntryIsTheZippedPluginStream)
{
    const std::string target = output / "Stream.so";
    ASSERT_TRUE(schematic.Root()->WriteVst2PluginFile(target, PlainSettings(true), true));
    CContainerReader reader;
    ASSERT_TRUE(reader.Read(target, output / "extract"));
    // Must stop the test on failure, since the next step indexes the first entry.
    ASSERT_EQ(reader.m_memoryEntries.size(), 1u);
    // Zipped only when that is smaller: this small module is not.
    platform::MemFile stream(reader.m_memoryEntries[0].m_bytes);
    CSchematicHeader header;
    // The header leads the stream, so reading can end after it; the rest of the schematic is not
    // needed for these checks.
    ReadSchematicStream(stream, [&](platform::Archive& ar) { ReadSchematicHeader(ar, header); });
    EXPECT_EQ(header.m_effectName, "Exported");
    EXPECT_EQ(header.m_uniqueId, "VmEx");
    // Set because the settings are for 64 bit; a 32-bit plug-in stream stores false in this field.
    EXPECT_TRUE(header.m_exportFlag);
}

TEST_F(ExportTest, ACancelledSaveWritesNothing)
{
    const std::string target = output / "Cancelled.so";
    // No plug-in dialog comes first on this path, so the script meets the progress dialog.
    CancelNextDialog();
    EXPECT_FALSE(schematic.Root()->WriteVst2PluginFile(target, PlainSettings(true), true));
    EXPECT_FALSE(std::filesystem::exists(target));
    // Both a cancelled and a failed write return false. The difference is the message: cancelling
    // is the user's own choice and is not reported.
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ExportTest, AMissingTemplateIsReportedAndTheOtherArchitectureStillWritten)
{
    // Only the 32-bit template goes; the fixture has written both, so the 64-bit export can still
    // succeed.
    std::filesystem::remove(GetVst2TemplatePath(false));
    // ExportAsPlugin refuses a module that has no front panel before it shows any dialog, so the
    // tests of the whole command add one first.
    schematic.Add(kTypeIdModuleGuiPanel, 2.0f, 20.0f);
    CPreferences& preferences = GetPreferences();
    preferences.m_vstSettings32 = PlainSettings(false);
    preferences.m_vstSettings64 = PlainSettings(true);
    ExportThroughVst2Page();
    schematic.Root()->ExportAsPlugin();
    // The file name comes from the module's title, not from the plug-in name "Exported" in the
    // settings; the 64-bit file gets " (64)" added so that both fit in one folder.
    EXPECT_FALSE(std::filesystem::exists(output / "Exported Module.so"));
    EXPECT_TRUE(std::filesystem::exists(output / "Exported Module (64).so"));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Couldn't create the VST 2 plug-in!"});
}

TEST_F(ExportTest, ACancelledArchitectureLeavesTheOtherOneWritten)
{
    schematic.Add(kTypeIdModuleGuiPanel, 2.0f, 20.0f);
    CPreferences& preferences = GetPreferences();
    preferences.m_vstSettings32 = PlainSettings(false);
    preferences.m_vstSettings64 = PlainSettings(true);
    ExportThroughVst2Page();
    // Second in the queue, so it meets the progress dialog of the 32-bit file, which is written
    // first. No script is left for the 64-bit file's progress dialog and that one runs to its end.
    CancelNextDialog();
    schematic.Root()->ExportAsPlugin();
    EXPECT_FALSE(std::filesystem::exists(output / "Exported Module.so"));
    EXPECT_TRUE(std::filesystem::exists(output / "Exported Module (64).so"));
}

TEST_F(ExportTest, ARefusedOverwriteStopsTheWholeExport)
{
    schematic.Add(kTypeIdModuleGuiPanel, 2.0f, 20.0f);
    CPreferences& preferences = GetPreferences();
    // With this on, an existing target brings up a question before it is replaced, and that
    // question is the second dialog of the export.
    preferences.m_warnOverwrites = true;
    preferences.m_vstSettings32 = PlainSettings(false);
    preferences.m_vstSettings64 = PlainSettings(true);
    WriteFile(output / "Exported Module.so", "old");
    ExportThroughVst2Page();
    CancelNextDialog();
    schematic.Root()->ExportAsPlugin();
    // The old content proves the file was not touched. Unlike a cancelled progress dialog, which
    // skips one architecture, a refused overwrite also keeps the 64-bit file from being written,
    // although nothing stood in its way.
    EXPECT_EQ(ReadFile(output / "Exported Module.so"), "old");
    EXPECT_FALSE(std::filesystem::exists(output / "Exported Module (64).so"));
}

TEST_F(ExportTest, TheTestHostStartsWithThePluginAfterAnExport)
{
    schematic.Add(kTypeIdModuleGuiPanel, 2.0f, 20.0f);
    CExportVstSettings settings = PlainSettings(true);
    settings.m_launchHostOnCompletion = true;
    // With the 32-bit export off, exactly one host start can be expected below.
    GetPreferences().m_vstSettings32.m_export = false;
    GetPreferences().m_vstSettings64 = settings;
    std::vector<platform::ShellOpenRequest> requests;
    // The opener is shared by the whole process and the fixture does not restore it. It captures
    // the local request list by reference, so it must be replaced again before the test ends.
    platform::ShellOpener previous = platform::SetShellOpener(
        [&](const platform::ShellOpenRequest& request)
        {
            requests.push_back(request);
            // Reports the start as successful without launching a program.
            return true;
        });
    ExportThroughVst2Page();
    schematic.Root()->ExportAsPlugin();
    platform::SetShellOpener(previous);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, GetHostExePath(true));
    // The path travels as one parameter although it contains spaces; it must not be split or
    // joined with others.
    EXPECT_EQ(requests[0].parameters, std::vector<std::string>{output / "Exported Module (64).so"});
}

TEST_F(ExportTest, BothFilesAreWrittenBeforeEitherHostStarts)
{
    schematic.Add(kTypeIdModuleGuiPanel, 2.0f, 20.0f);
    CPreferences& preferences = GetPreferences();
    preferences.m_vstSettings32 = PlainSettings(false);
    preferences.m_vstSettings64 = PlainSettings(true);
    preferences.m_vstSettings32.m_launchHostOnCompletion = true;
    preferences.m_vstSettings64.m_launchHostOnCompletion = true;
    // Listed in the order of writing, 32 bit first, though the count below does not depend on it.
    const std::filesystem::path files[2] = {output / "Exported Module.so",
                                            output / "Exported Module (64).so"};
    // Each start notes which files exist by then.
    std::vector<std::pair<std::string, int>> starts;
    platform::ShellOpener previous = platform::SetShellOpener(
        [&](const platform::ShellOpenRequest& request)
        {
            // Counts 0 to 2 files at the moment of the start. If each host started right after its
            // own file, the first start would note 1 instead of 2.
            int existing = 0;
            for (const auto& file : files)
                existing += std::filesystem::exists(file) ? 1 : 0;
            starts.emplace_back(request.target, existing);
            return true;
        });
    ExportThroughVst2Page();
    schematic.Root()->ExportAsPlugin();
    platform::SetShellOpener(previous);
    // Also fixes the order of the starts: the 32-bit host, then the 64-bit one.
    EXPECT_EQ(starts, (std::vector<std::pair<std::string, int>>{{GetHostExePath(false), 2},
                                                                {GetHostExePath(true), 2}}));
}

TEST_F(ExportTest, TheWaitCursorShowsWhileFilesAreWrittenAndEndsAfter)
{
    schematic.Add(kTypeIdModuleGuiPanel, 2.0f, 20.0f);
    CPreferences& preferences = GetPreferences();
    preferences.m_vstSettings32 = PlainSettings(false);
    preferences.m_vstSettings64 = PlainSettings(true);
    platform::WindowSystem& windows = platform::WindowSystem::Get();
    // Gives the cursor a known state to return to; the record is then emptied so that this call
    // does not count as part of the export.
    windows.SetCursor(platform::kIdcArrow);
    windows.TakeCursorRecord();
    // Each architecture's progress dialog notes what shows while its file is written.
    struct Seen
    {
        bool waitCursor;
        bool tickersSilent;
    };
    std::vector<Seen> seen;
    ExportThroughVst2Page();
    // One script for each architecture, queued behind the plug-in dialog's. They only look and
    // click nothing, so both files are still written.
    for (int file = 0; file < 2; ++file)
        platform::OffscreenResponder::Get().QueueDialogScript(
            [&](platform::Dialog&) {
                // Taken while the dialog shows, since both states are expected to be back to
                // normal once the export returns.
                seen.push_back(
                    {windows.IsWaitCursorShown(), platform::GetProcessState().loading.load()});
            });
    schematic.Root()->ExportAsPlugin();
    // With fewer than two entries the loop below would check too little and still pass.
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& file : seen)
    {
        EXPECT_TRUE(file.waitCursor);
        EXPECT_TRUE(file.tickersSilent);
    }
    EXPECT_FALSE(platform::GetProcessState().loading);
    EXPECT_TRUE(std::filesystem::exists(output / "Exported Module (64).so"));
    EXPECT_FALSE(windows.IsWaitCursorShown());
    // One wait and one arrow for two files: the wait cursor spans the whole export. Switching it
    // for each file would record wait, arrow, wait, arrow. Taking the record also empties it for
    // the cancelled run below.
    EXPECT_EQ(windows.TakeCursorRecord(),
              (std::vector<uint32_t>{platform::kIdcWait, platform::kIdcArrow}));

    // A cancelled dialog writes nothing and shows no wait cursor.
    CancelNextDialog();
    schematic.Root()->ExportAsPlugin();
    EXPECT_TRUE(windows.TakeCursorRecord().empty());
    // The window system is shared between tests and the fixture does not reset it.
    windows.Reset();
}

TEST_F(ExportTest, AModuleWithoutFrontPanelIsRefusedWithAMessage)
{
    schematic.Root()->ExportAsPlugin();
    // The refusal comes before the plug-in dialog, so not even that one appears.
    EXPECT_TRUE(platform::OffscreenResponder::Get().TakeShownDialogs().empty());
    EXPECT_EQ(MessageTexts().size(), 1u);
}

TEST_F(ExportTest, WholeLibraryFoldersCarryTheirScriptFilesAndTheCertificate)
{
    // The names probe the selection: a nested folder, an extension in capitals that must still
    // count as a script, a text file that must be left out, and one binary folder for each
    // architecture of which only the matching one may be taken.
    for (const char* file : {"RubyInc/a.rb", "RubyInc/deep/er/b.RB", "RubyInc/c.txt",
                             "RubyBin64/d.rb", "RubyBin32/e.rb", "cert.pem"})
        WriteFile(app / file, "x");
    for (bool is64Bit : {false, true})
    {
        // The template is the same in both passes; only the flag given to AddScriptLibraries
        // decides which binary folder is used.
        CContainerWriter writer(GetVst2TemplatePath(true), output.Path());
        // The false asks for the whole library folders instead of only the scripts the interpreter
        // has loaded.
        AddScriptLibraries(writer, false, is64Bit);
        std::set<std::pair<std::string, int32_t>> entries;
        for (const CContainerEntry& entry : writer.m_entries)
            entries.insert({entry.m_name, entry.m_type});
        // Names are relative to the application folder and keep the library folder in front, as in
        // "RubyInc/a.rb".
        const std::set<std::pair<std::string, int32_t>> expected = {
            {"RubyInc/a.rb", kContainerTypeFile},
            {"RubyInc/deep/er/b.RB", kContainerTypeFile},
            {is64Bit ? "RubyBin64/d.rb" : "RubyBin32/e.rb", kContainerTypeFile},
            {"cert.pem", kContainerTypeCertificate}};
        EXPECT_EQ(entries, expected) << is64Bit;
    }
}

TEST_F(ExportTest, LoadedOnlyCarriesWhatTheInterpreterLoadedBelowItsLoadPath)
{
    StartScriptInterpreter();
    const std::string library = output / "library";
    WriteFile(library + "/exportlib_one.rb", "module ExportLibOne; end\n");
    WriteFile(library + "/sub/exportlib_two.rb", "module ExportLibTwo; end\n");
    WriteFile(output / "elsewhere/exportlib_three.rb", "module ExportLibThree; end\n");
    WriteFile(library + "/exportlib_unused.rb", "module ExportLibUnused; end\n");
    // The library folder goes to the front of the load path, and two scripts are required relative
    // to it. The third is required by its absolute path, so it is loaded but lies below no folder
    // that was added here. The fourth is not required at all.
    EvaluateScript("$LOAD_PATH.unshift('" + library +
                   "'); require 'exportlib_one'; "
                   "require 'sub/exportlib_two'; require '" +
                   output.Path() + "/elsewhere/exportlib_three'; 1");
    CContainerWriter writer(GetVst2TemplatePath(true), output.Path());
    AddScriptLibraries(writer, true, true);
    // The tests look for single names instead of comparing the whole set, since the interpreter
    // may have loaded scripts of its own as well.
    std::set<std::string> names;
    for (const CContainerEntry& entry : writer.m_entries)
        names.insert(entry.m_name);
    // Entries are named relative to the load path folder, so a script in a subfolder keeps "sub/"
    // and the library folder itself does not appear.
    EXPECT_TRUE(names.count("exportlib_one.rb"));
    EXPECT_TRUE(names.count("sub/exportlib_two.rb"));
    for (const std::string& name : names)
        EXPECT_EQ(name.find("exportlib_three"), std::string::npos) << name;
    EXPECT_FALSE(names.count("exportlib_unused.rb"));
    // A missing certificate is left out without a message.
    EXPECT_FALSE(names.count("cert.pem"));
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ExportTest, CompanionFilesGoByTheirEmbeddingWordAndMissingOnesInOneMessage)
{
    // The files end in .vq32 while the records below point at .dll paths: the companion is looked
    // for beside the DLL under the same base name. No file is made for Gone.
    WriteFile(app / "sdk/Memory.vq32", "m");
    WriteFile(app / "sdk/Extracted.vq32", "e");
    WriteFile(app / "sdk/Never.vq32", "n");
    CInstCustom* root = schematic.Root();
    const SdkModuleRecord records[] = {{"Memory", app / "sdk/Memory.dll", kSdkEmbedInMemory},
                                       {"Extracted", app / "sdk/Extracted.dll", kSdkEmbedAsFile},
                                       {"Never", app / "sdk/Never.dll", kSdkEmbedNever},
                                       {"Gone", app / "sdk/Gone.dll", kSdkEmbedInMemory}};
    for (const SdkModuleRecord& record : records)
        root->m_content->AddComponent(new StandInSdkHost(root, record));
    CContainerWriter writer(GetVst2TemplatePath(true), output.Path());
    root->AddCompanionFiles(writer, true);
    std::vector<Entry> entries;
    for (const CContainerEntry& entry : writer.m_entries)
        entries.push_back({entry.m_name, entry.m_type, entry.m_kind});
    // Compared as a vector, so the order of the components counts too. The embedding word sets
    // both type and kind: in memory gives a module entry, as a file gives one to be extracted.
    EXPECT_EQ(entries, (std::vector<Entry>{
                           {"Memory.vq32", kContainerTypeSdkModule, kContainerKindMemory},
                           {"Extracted.vq32", kContainerTypeSdkModuleFile, kContainerKindFile}}));
    const std::vector<std::string> texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1u);
    // Never.vq32 exists on disk and is still listed, because its embedding word keeps it out;
    // Gone.vq32 is listed because there is no file. Both stand in one message, in component order.
    EXPECT_NE(texts[0].find("Never.vq32\nGone.vq32"), std::string::npos) << texts[0];
}

TEST_F(ExportTest, AnExportCarriesTheSdkModulesOfTheSchematic)
{
    // The module where a user keeps it: in the application's module folder.
    std::filesystem::create_directories(app / "Modules");
    std::filesystem::copy_file(std::string(VELMORANT_SDK_STREAM_MODULES) + "/SdkStreamNone.vq32",
                               app / "Modules/SdkStreamNone.vq32");
    CSdkModule* module = CSdkModuleRegistry::GetInstance().GetModule("SdkStreamNone");
    ASSERT_NE(module, nullptr);
    CInstCustom* root = schematic.Root();
    // The SDK component sits one level below the exported module, so it is found only if the
    // search goes into sub-modules.
    auto* inner = new CInstCustom(kModuleTypeCode, root, {2.0f, 2.0f}, nullptr);
    root->m_content->AddComponent(inner);
    auto* sdk = new CInstSdk(inner, {2.0f, 2.0f});
    inner->m_content->AddComponent(sdk);
    sdk->SetModule(module);
    // A placeholder (its module missing) carries nothing.
    schematic.Add<CInstSdk>(2.0f, 30.0f);

    CExportVstSettings settings = PlainSettings(true);
    settings.m_embedAllDlls = true;
    const std::string target = output / "Sdk.so";
    ASSERT_TRUE(schematic.Root()->WriteVst2PluginFile(target, settings, true));
    EXPECT_EQ(ReadEntries(target),
              (std::set<Entry>{
                  {"mod.vqx", kContainerTypeSchematic, kContainerKindMemory},
                  {module->m_name + ".vq32", kContainerTypeSdkModule, kContainerKindMemory}}));
    EXPECT_EQ(module->m_name, "SdkStreamNone");
    // The placeholder has no module to name, so it is passed over silently, unlike a known module
    // whose companion file is missing.
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ExportTest, TheOutputsOfAModuleSurviveTheExportForm)
{
    // The export form is undone afterwards: the engine writes plain schematics again.
    schematic.Add(kMonoOutputPin, 2.0f, 2.0f, "Out");
    ASSERT_TRUE(
        schematic.Root()->WriteVst2PluginFile(output / "Form.so", PlainSettings(true), true));
    EXPECT_FALSE(schematic.Synth().m_readingSchematic);
    // The target architecture is process-wide state that the save changes; 2 is the value it rests
    // at between exports.
    EXPECT_EQ(platform::GetProcessState().saveTargetArchitecture.load(), 2);
}

TEST_F(ExportTest, WithoutProgramTemplatesEachArchitectureReportsItsFailure)
{
    schematic.Add(kTypeIdModuleGuiPanel, 2.0f, 20.0f);
    // The command checks this flag before anything else; without it the first run would end before
    // its dialog and no failure would be reported.
    platform::GetProcessState().exeTemplateAvailable = true;
    CPreferences& preferences = GetPreferences();
    for (CExportExeSettings* settings :
         {&preferences.m_exeSettings32, &preferences.m_exeSettings64})
    {
        settings->m_folder = output.Path();
        settings->m_export = true;
        settings->m_compressWithUpx = false;
        settings->m_embedRubyLibs = 0;
    }
    // One dialog serves both architectures, so one script is enough; the name typed there becomes
    // the base of both file names.
    platform::OffscreenResponder::Get().QueueDialogScript(
        [](platform::Dialog& dialog)
        {
            dialog.TypeText(CExportExecutableDlg::kName, "Program");
            dialog.Click(uint32_t(platform::kIdOk));
        });
    schematic.Root()->ExportAsExecutable();
    // A failure of the 32-bit program does not stop the 64-bit one, so the same text comes twice.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Couldn't create Executable!",
                                                        "Couldn't create Executable!"}));
    EXPECT_FALSE(std::filesystem::exists(output / "Program.exe"));
    EXPECT_FALSE(std::filesystem::exists(output / "Program (64).exe"));
    EXPECT_FALSE(std::filesystem::exists(GetUserDataFolder() + "/exesrc.dll"));
    // The typed name has reached the stored settings: folder, "Program", the given suffix and
    // ".exe" make up the path.
    EXPECT_EQ(preferences.m_exeSettings64.GetExportFileName(" (64)"), output / "Program (64).exe");
    // Without a template at start-up the command does nothing.
    platform::GetProcessState().exeTemplateAvailable = false;
    schematic.Root()->ExportAsExecutable();
    // The list is taken here for the first time, so the three dialogs belong to the first run; a
    // second run that got as far as its dialog would raise the count.
    EXPECT_TRUE(platform::OffscreenResponder::Get().TakeShownDialogs().size() == 3u);
}

// A failed write is told once the progress dialog has gone and the program's working copy has
// been deleted.
TEST_F(ExportTest, AFailureIsToldAfterTheProgressDialogAndTheWorkingCopyAreGone)
{
    // The fixture writes only plug-in templates. With the program template in place, the failure
    // comes from the target folder and not from a missing template.
    WriteFile(GetExeDllPath(true), kTemplateBytes);
    // The target's folder cannot be made: a file holds its name.
    WriteFile(output / "blocked", kTemplateBytes);
    CExportExeSettings program(true);
    program.m_folder = output / "blocked";
    program.m_compressWithUpx = false;
    program.m_embedRubyLibs = 0;
    CExportVstSettings plugin = PlainSettings(true);
    plugin.m_pluginsFolder = output / "blocked";
    const struct
    {
        const char* name;
        std::function<bool()> write;
    } cases[] = {
        {"program",
         [&] {
             return schematic.Root()->WriteExecutableFile(program.m_folder + "/P.exe", program,
                                                          true);
         }},
        {"plug-in",
         [&] {
             return schematic.Root()->WriteVst2PluginFile(plugin.m_pluginsFolder + "/P.so", plugin,
                                                          true);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The progress dialog lives until its file is written: it is asked while the message
        // shows.
        platform::Dialog* progress = nullptr;
        // Remembers the progress dialog and clicks nothing, so the write goes on to its failure.
        platform::OffscreenResponder::Get().QueueDialogScript([&](platform::Dialog& dialog)
                                                              { progress = &dialog; });
        // Both start at values that fail the checks below, so a message that is never shown cannot
        // pass for a good result.
        bool dialogShown = true;
        int workingCopies = -1;
        // The state has to be sampled inside the handler, because by the time the write returns
        // the dialog and the working copy would be gone in either order.
        const platform::MessageBoxHandler previous = platform::SetMessageBoxHandler(
            [&](const std::string&, const std::string&, unsigned)
            {
                dialogShown = progress != nullptr && progress->IsCreated();
                workingCopies = 0;
                // The rfind from position 0 is a test for the prefix, so a working copy counts
                // whatever follows "exesrc" in its name; other files in the folder are ignored.
                for (const auto& entry : std::filesystem::directory_iterator(GetUserDataFolder()))
                    if (entry.path().filename().string().rfind("exesrc", 0) == 0)
                        ++workingCopies;
                return int(platform::kIdOk);
            });
        EXPECT_FALSE(c.write());
        platform::SetMessageBoxHandler(previous);
        ASSERT_NE(progress, nullptr);
        // Message boxes are recorded even while a handler of the test's own answers them.
        EXPECT_EQ(MessageTexts().size(), 1u);
        EXPECT_FALSE(dialogShown);
        EXPECT_EQ(workingCopies, 0);
    }
}
