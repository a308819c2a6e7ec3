/*
 * Checks the editor's preferences: their defaults, how they pass through the registry store, and
 * the file names and categories used for exports. Constructing a CPreferences already loads what
 * is stored, so a test writes values first, through a key or SaveToRegistry, and then builds a new
 * object to see them. The run mode decides whether the store is used at all, and it must be set
 * before the object is built. The fixture's own user folders keep the tests apart, which the tests
 * of defaults need, as they expect an empty store.
 */
#include "engine/Preferences.h"

#include "ScopedUserFolders.h"
#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "engine/RegistryKey.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

class PreferencesTest : public ::testing::Test
{
protected:
    // Uses EXPECT because a fatal ASSERT can't stand in a function that returns a value. After a
    // failure the test therefore goes on with the key as it is.
    CRegistryKey OpenKey()
    {
        CRegistryKey key;
        EXPECT_TRUE(key.SetKeyPath(GetPreferencesKeyPath(), true));
        return key;
    }
    // Looks at the disk instead of going through OpenKey, so the check itself does not touch the
    // store.
    bool StoreExists() const
    {
        return std::filesystem::exists(GetRegistryFolder() + "/registry.txt");
    }

    // As a member it exists before the test's body runs and goes after it, so it covers each
    // CPreferences and key the body makes.
    ScopedUserFolders m_folders;
};

} // namespace

TEST_F(PreferencesTest, DefaultsOfEveryValue)
{
    CPreferences p;
    // The table copies the values out of p when it is built. The names serve only as labels for a
    // failure and are not looked up in the store.
    struct BoolCase
    {
        const char* name;
        bool value;
        bool expected;
    } bools[] = {
        {"Show Statusbar", p.m_showStatusbar, true},
        {"Show Toolbox", p.m_showToolbox, true},
        {"Show Navigator", p.m_showNavigator, true},
        {"Show Sequencer", p.m_showSequencer, false},
        {"Show Tag Bar", p.m_showTagBar, true},
        {"Show Filter Pane", p.m_showFilterPane, true},
        {"Show Experimental Components", p.m_showExperimentalComponents, false},
        {"Show DMX in Toolbox", p.m_showDmxInToolbox, false},
        {"Show Quillbox in Toolbox", p.m_showQuillboxInToolbox, false},
        {"Show iRacing in Toolbox", p.m_showIRacingInToolbox, false},
        {"Show LabJack in Toolbox", p.m_showLabJackInToolbox, false},
        {"Show Measurement Computing in Toolbox", p.m_showMeasurementComputingInToolbox, false},
        {"Show Netvox in Toolbox", p.m_showNetvoxInToolbox, false},
        {"Show OWL in Toolbox", p.m_showOwlInToolbox, false},
        {"Show Phidgets in Toolbox", p.m_showPhidgetsInToolbox, false},
        {"Show Wii in Toolbox", p.m_showWiiInToolbox, false},
        {"Show XBox in Toolbox", p.m_showXBoxInToolbox, false},
        {"Show Ximea in Toolbox", p.m_showXimeaInToolbox, false},
        {"Right-click Out of Module", p.m_rightClickOutOfModule, false},
        {"Enable Auto Recovery", p.m_enableAutoRecovery, false},
        {"Enable Auto Link", p.m_enableAutoLink, true},
        {"Auto Complete", p.m_autoComplete, true},
        {"Show Measurements in Pixels", p.m_showMeasurementsInPixels, true},
        {"Compile as you type", p.m_compileAsYouType, false},
        {"Animate modules", p.m_animateModules, true},
        {"Auto close properties", p.m_autoCloseProperties, true},
        {"Links on top", p.m_linksOnTop, false},
        {"File Compression", p.m_fileCompression, true},
        {"Warn Overwrites", p.m_warnOverwrites, true},
        {"Display exact floats", p.m_displayExactFloats, false},
        {"Check for updates", p.m_checkForUpdates, true},
        {"Log actions for debugging", p.m_logActionsForDebugging, false},
        {"Save Positions as Bytes for conversion to V1", p.m_savePositionsAsBytes, false},
        {"ADV Ruby Interpreter On", p.m_rubyInterpreterOn, true},
        {"ADV Allow Start Audio", p.m_allowStartAudio, true},
        {"ADV Force On All Ruby Components", p.m_forceOnAllRubyComponents, false},
        {"ADV Force Off All Ruby Components", p.m_forceOffAllRubyComponents, false},
        {"Allow Save IO When Ruby Component Is Off", p.m_allowSaveIoWhenRubyOff, true},
        {"Toolbox Dynamic Scrolling", p.m_toolboxDynamicScrolling, true},
        {"Toolbox Auto Cancel Filters", p.m_toolboxAutoCancelFilters, false},
        {"Exported VST3 last", p.m_exportedVst3Last, false},
        {"large-array warning", p.m_largeArrayWarningShown, false},
    };
    // EXPECT with the name attached lets the loop run on, so one run reports all the wrong
    // defaults.
    for (const BoolCase& c : bools)
        EXPECT_EQ(c.value, c.expected) << c.name;

    struct IntCase
    {
        const char* name;
        int32_t value;
        int32_t expected;
    } ints[] = {
        {"Toolbox Size", p.m_toolboxSize, 400},
        {"Navigator Size", p.m_navigatorSize, 200},
        {"Sequencer Size", p.m_sequencerSize, 200},
        {"Startup Option", p.m_startupOption, 0},
        {"Trigger Limit", p.m_triggerLimit, 1000},
        {"Recovery Save Frequency", p.m_recoverySaveFrequency, 30},
        {"Complete Delay", p.m_completeDelay, 350},
        {"Auto Link Proximity", p.m_autoLinkProximity, 8},
        {"Output Device", p.m_outputDevice, 0},
        {"Navigator Updates", p.m_navigatorUpdates, 2},
        {"Pgup Out of Module", p.m_pgupOutOfModule, 0},
        {"MRU List Size", p.m_mruListSize, 8},
        {"Module animation speed", p.m_moduleAnimationSpeed, 3},
        {"Recovery Count", p.m_recoveryCount, 0},
        {"Last update checked", p.m_lastUpdateChecked, 0},
        {"Last max code size", p.m_lastMaxCodeSize, 500000},
        {"Recent Toolbox Items Size", p.m_recentToolboxItemsSize, 20},
        {"Ruby timeout", p.m_rubyTimeout, 8000},
        {"Hide DLL Warning", p.m_hideDllWarning, 0},
        {"Multi-Line Editor Tab Indent", p.m_multiLineEditorTabIndent, 4},
    };
    // The same approach as for the switches, in a table of its own so that a failure prints
    // numbers.
    for (const IntCase& c : ints)
        EXPECT_EQ(c.value, c.expected) << c.name;

    // These are compared as floats with a small tolerance, since a value such as 0.7 has no exact
    // binary form.
    EXPECT_FLOAT_EQ(p.m_toolboxScale, 4.75f);
    EXPECT_FLOAT_EQ(p.m_defaultZoom, 8.0f);
    EXPECT_FLOAT_EQ(p.m_linkCurvature, 0.5f);
    EXPECT_FLOAT_EQ(p.m_toolboxScrollBraking, 0.7f);
    EXPECT_FLOAT_EQ(p.m_toolboxScrollSensitivity, 1.0f);
    EXPECT_EQ(p.m_filterTypes, "1111111111111110100100100100100000");
    EXPECT_EQ(p.m_quillbox, "");
    EXPECT_EQ(p.m_lastSchematicFolder, "");
    EXPECT_EQ(p.m_lastSnippetFolder, "");
    EXPECT_FALSE(p.m_windowPlacementValid);
}

TEST_F(PreferencesTest, DefaultsOfTheExportRecords)
{
    CPreferences p;
    const std::string home = m_folders.Root() + "/home";
    for (const CExportExeSettings* exe : {&p.m_exeSettings32, &p.m_exeSettings64})
    {
        // The loop gets both records through one pointer type, so the address tells which of them
        // this is. The expected values are alike except for m_export, which starts on for the
        // 32-bit record and off for the 64-bit one.
        const bool is64 = exe == &p.m_exeSettings64;
        EXPECT_EQ(exe->m_name, "Velmorant Application");
        EXPECT_EQ(exe->m_iconPath, GetIconFilePath());
        EXPECT_EQ(exe->m_folder, m_folders.Root() + "/documents");
        EXPECT_EQ(exe->m_export, !is64);
        EXPECT_TRUE(exe->m_launchOnCompletion);
        EXPECT_FALSE(exe->m_startFullScreen);
        EXPECT_FALSE(exe->m_showDevicesMenu);
        EXPECT_FALSE(exe->m_showRightClickMenu);
        EXPECT_TRUE(exe->m_startDefaultAudio);
        EXPECT_TRUE(exe->m_escQuits);
        EXPECT_TRUE(exe->m_showLoadingScreen);
        EXPECT_TRUE(exe->m_compressWithUpx);
        EXPECT_FALSE(exe->m_embedAllDlls);
        EXPECT_EQ(exe->m_embedRubyLibs, 16);
        EXPECT_TRUE(exe->m_createWaveTableFiles);
    }
    for (const CExportVstSettings* vst : {&p.m_vstSettings32, &p.m_vstSettings64})
    {
        // Again only m_export differs between the two records; both point at the same plug-ins
        // folder.
        const bool is64 = vst == &p.m_vstSettings64;
        EXPECT_EQ(vst->m_exportType, 0);
        EXPECT_EQ(vst->m_pluginName, "Velmorant VST");
        EXPECT_EQ(vst->m_vendorName, "Velmorant");
        EXPECT_EQ(vst->m_pluginsFolder, home + "/.vst");
        EXPECT_EQ(vst->m_pluginId, "");
        EXPECT_EQ(vst->m_pluginVersion, 1);
        EXPECT_EQ(vst->m_export, !is64);
        EXPECT_FALSE(vst->m_embedAllDlls);
        EXPECT_EQ(vst->m_embedRubyLibs, 16);
        EXPECT_TRUE(vst->m_createWaveTableFiles);
        EXPECT_TRUE(vst->m_launchHostOnCompletion);
    }
    for (const CExportVst3Settings* vst3 : {&p.m_vst3Settings32, &p.m_vst3Settings64})
    {
        const bool is64 = vst3 == &p.m_vst3Settings64;
        EXPECT_EQ(vst3->m_exportType, 0);
        EXPECT_EQ(vst3->m_pluginName, "Velmorant VST");
        EXPECT_EQ(vst3->m_vendorName, "Velmorant");
        // Only the presence of a default is checked for the address fields, not its text.
        EXPECT_FALSE(vst3->m_email.empty());
        EXPECT_FALSE(vst3->m_url.empty());
        EXPECT_EQ(vst3->m_pluginsFolder, home + "/.vst3");
        EXPECT_EQ(vst3->m_classId, platform::Guid{});
        EXPECT_EQ(vst3->m_pluginVersion, 1);
        EXPECT_EQ(vst3->m_export, !is64);
        EXPECT_FALSE(vst3->m_embedAllDlls);
        EXPECT_EQ(vst3->m_embedRubyLibs, 16);
        EXPECT_FALSE(vst3->m_hostEditorResizing);
        EXPECT_TRUE(vst3->m_createWaveTableFiles);
        EXPECT_TRUE(vst3->m_launchHostOnCompletion);
    }
}

TEST_F(PreferencesTest, ExportFolderIsEmptyOutsideTheEditingEnvironment)
{
    // Comes before the constructor, which works out the default folder from the run mode. In the
    // test above, where no mode is set, the same field holds the documents folder.
    SetRunMode(2);
    CPreferences p;
    EXPECT_EQ(p.m_exeSettings32.m_folder, "");
    EXPECT_EQ(p.m_exeSettings32.m_iconPath, "/icon.ico");
}

TEST_F(PreferencesTest, SaveThenLoadKeepsEveryKind)
{
    CPreferences saved;
    // Each value set here differs from its default, so a match after loading can only come from
    // the store. The set covers a switch, a number, a float, texts, a GUID and a field of a 64-bit
    // record.
    saved.m_showToolbox = false;
    saved.m_triggerLimit = 1;
    saved.m_defaultZoom = 6.5f;
    // The backslashes must come back unchanged, neither doubled nor read as escapes.
    saved.m_lastSchematicFolder = "C:\\temp\\x";
    // The first field and the last byte are set, so a GUID cut short or shifted on its way through
    // text would not compare equal.
    saved.m_vst3Settings32.m_classId.data1 = 0xDEADBEEF;
    saved.m_vst3Settings32.m_classId.data4[7] = 0x42;
    saved.m_vstSettings64.m_pluginsFolder = "/plugins64";
    saved.m_largeArrayWarningShown = true;
    saved.SaveToRegistry();

    // No load call is needed: the constructor reads the store.
    CPreferences loaded;
    EXPECT_FALSE(loaded.m_showToolbox);
    EXPECT_EQ(loaded.m_triggerLimit, 1);
    EXPECT_FLOAT_EQ(loaded.m_defaultZoom, 6.5f);
    EXPECT_EQ(loaded.m_lastSchematicFolder, "C:\\temp\\x");
    EXPECT_EQ(loaded.m_vst3Settings32.m_classId, saved.m_vst3Settings32.m_classId);
    EXPECT_EQ(loaded.m_vstSettings64.m_pluginsFolder, "/plugins64");
    // Was saved as true and comes back false, so this flag does not travel through the store and
    // starts afresh with each object.
    EXPECT_FALSE(loaded.m_largeArrayWarningShown);

    CRegistryKey key = OpenKey();
    // Looks at the raw values to pin the stored form: the GUID as text, a switch as binary and a
    // float as a double. Since 6.5 is exact in both float and double, plain equality will do.
    EXPECT_EQ(key.ReadString("Last VST3 GUID", ""), GuidToString(saved.m_vst3Settings32.m_classId));
    EXPECT_EQ(key.GetValueType("Show Toolbox"), platform::kRegBinary);
    EXPECT_EQ(key.ReadDouble("Default Zoom", 0.0), 6.5);
}

TEST_F(PreferencesTest, YesNoValueOfTwoReadsFalse)
{
    CRegistryKey key = OpenKey();
    // Only a stored 1 counts as yes. This switch defaults to true, so reading false shows that the
    // 2 was read and taken as no; "Links on top" defaults to false and would look the same if it
    // had been ignored.
    key.WriteBinaryInt("Show Toolbox", 2);
    key.WriteBinaryInt("Show Sequencer", 1);
    key.WriteBinaryInt("Links on top", 2);
    CPreferences p;
    EXPECT_FALSE(p.m_showToolbox);
    EXPECT_TRUE(p.m_showSequencer);
    EXPECT_FALSE(p.m_linksOnTop);
}

TEST_F(PreferencesTest, NothingReadOrWrittenInRunModesOneToThree)
{
    CRegistryKey key = OpenKey();
    // Stored while the run mode still allows it. In the loop the default of 1000 must show
    // instead, which proves that the value was not read.
    key.WriteBinaryInt("Trigger Limit", 1);
    for (int mode : {1, 2, 3})
    {
        SetRunMode(mode);
        CPreferences p;
        EXPECT_EQ(p.m_triggerLimit, 1000) << mode;
        // Changed from its default of 8000, so that a save that did write would leave a 1 in the
        // store.
        p.m_rubyTimeout = 1;
        p.SaveToRegistry();
        // Back to mode 0 before the store is checked. ReadInt then returns its fallback of 8000,
        // as no value was ever written.
        SetRunMode(0);
        EXPECT_EQ(key.ReadInt("Ruby timeout", 8000), 8000) << mode;
    }
    SetRunMode(0);
    // The counterpart of the loop: in mode 0 the stored 1 is read, so the value was there all
    // along.
    EXPECT_EQ(CPreferences().m_triggerLimit, 1);
}

TEST_F(PreferencesTest, PluginRunModeLeavesNoStoreBehind)
{
    // No key is opened in this test, so a store file could only come from the constructor or from
    // the save.
    SetRunMode(2);
    CPreferences p;
    p.SaveToRegistry();
    EXPECT_FALSE(StoreExists());
}

TEST_F(PreferencesTest, SixtyFourBitRecordsShareTheThirtyTwoBitFields)
{
    CRegistryKey key = OpenKey();
    // Names without "(64)" feed both records, and those with it belong to the 64-bit record alone.
    // The folder, the export switch and the launch switch have a value of their own; the names,
    // the version and the embedding switch are shared.
    key.WriteString("Last Plugin Name", "Name32");
    key.WriteString("Last Vendor Name", "Vendor32");
    key.WriteBinaryInt("Last Plugin Version", 7);
    key.WriteBinaryInt("VST Embed all Dlls", 1);
    key.WriteString("Plugins Folder (64)", "/own64");
    key.WriteBinaryInt("Export VST (64)", 1);
    key.WriteString("Last Exe Name", "Prog");
    key.WriteBinaryInt("Start exe full screen", 1);
    key.WriteString("Last VST3 Email", "a@b.c");
    // The default is true, so a stored 0 shows up clearly. The 32-bit record must keep its true,
    // as checked at the end.
    key.WriteBinaryInt("Launch VST3 Host on Completion (64)", 0);

    CPreferences p;
    EXPECT_EQ(p.m_vstSettings64.m_pluginName, "Name32");
    EXPECT_EQ(p.m_vstSettings64.m_vendorName, "Vendor32");
    EXPECT_EQ(p.m_vstSettings64.m_pluginVersion, 7);
    EXPECT_TRUE(p.m_vstSettings64.m_embedAllDlls);
    EXPECT_EQ(p.m_vstSettings64.m_pluginsFolder, "/own64");
    EXPECT_TRUE(p.m_vstSettings64.m_export);
    EXPECT_EQ(p.m_exeSettings64.m_name, "Prog");
    EXPECT_TRUE(p.m_exeSettings64.m_startFullScreen);
    EXPECT_EQ(p.m_vst3Settings64.m_email, "a@b.c");
    EXPECT_FALSE(p.m_vst3Settings64.m_launchHostOnCompletion);
    EXPECT_TRUE(p.m_vst3Settings32.m_launchHostOnCompletion);
}

TEST_F(PreferencesTest, WindowPlacementOnlyWhenStored)
{
    CPreferences p;
    EXPECT_FALSE(p.m_windowPlacementValid);
    p.SaveToRegistry();
    // Type 0 is the answer for a value that does not exist: saving without a placement must not
    // write an empty one.
    EXPECT_EQ(OpenKey().GetValueType("Window Position"), 0);

    // The test fills in the placement but does not set m_windowPlacementValid itself; it is the
    // next load that must report the placement as valid.
    p.m_windowPlacement.length = sizeof(WindowPlacement);
    p.m_windowPlacement.normalPosition[2] = 800;
    p.SaveToRegistry();
    CPreferences loaded;
    EXPECT_TRUE(loaded.m_windowPlacementValid);
    EXPECT_EQ(loaded.m_windowPlacement.normalPosition[2], 800);
}

TEST_F(PreferencesTest, ProcessWideInstanceResets)
{
    // The change is not saved, so after the reset the default of 8000 returns rather than the 5.
    GetPreferences().m_rubyTimeout = 5;
    ResetPreferences();
    EXPECT_EQ(GetPreferences().m_rubyTimeout, 8000);
}

TEST(ExportFileNames, CleanNamesAndSuffixes)
{
    // Made before the export records, whose constructors fill in default folders. This test has no
    // fixture to do it.
    ScopedUserFolders folders;
    CExportExeSettings exe;
    exe.m_folder = "/out";
    exe.m_name = "a:b";
    // The colon is dropped rather than replaced, so "a:b" gives "ab"; the suffix goes between the
    // name and the extension.
    EXPECT_EQ(exe.GetExportFileName(" (64)"), "/out/ab (64).exe");
    exe.m_name = "";
    EXPECT_EQ(exe.GetExportFileName(" (64)"), "/out/noname (64).exe");
    // A name with nothing left after cleaning is treated like an empty one. The suffix is cleaned
    // as well: "<|>" vanishes completely and leaves "noname.exe".
    exe.m_name = "??";
    EXPECT_EQ(exe.GetExportFileName("<|>"), "/out/noname.exe");

    CExportVstSettings vst;
    vst.m_pluginsFolder = "/vst";
    // The slash is removed too, so a plug-in's name can't lead into another folder.
    vst.m_pluginName = "My/Synth";
    EXPECT_EQ(vst.GetExportFileName(""), "/vst/MySynth.so");
    CExportVst3Settings vst3;
    vst3.m_pluginsFolder = "/vst3";
    vst3.m_pluginName = "Fx*";
    EXPECT_EQ(vst3.GetExportFileName(" (64)"), "/vst3/Fx (64).vst3");
}

TEST(Vst3SubCategory, IndexesOneToTwentyFive)
{
    // The cases sit at the edges: 18 and 19 are the last effect and the first instrument, 1 and 25
    // the ends of the range. 0, 26 and -1 lie outside it and fall back to plain "Fx".
    struct Case
    {
        int index;
        const char* text;
    } cases[] = {
        {0, "Fx"},
        {1, "Fx|Analyzer"},
        {9, "Fx|Instrument|External"},
        {13, "Fx|Pitch Shift"},
        {18, "Fx|Tools"},
        {19, "Instrument"},
        {25, "Instrument|Synth|Sampler"},
        {26, "Fx"},
        {-1, "Fx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetVst3SubCategory(c.index), c.text) << c.index;
}
