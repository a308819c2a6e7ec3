/*
 * Plays the user in the export dialogs and checks what they start from, when they allow an export
 * and what they store. RunVst and RunExe queue a script, build the dialog for a module and run it;
 * the checks inside the script see the open dialog, and those after the call see the preferences
 * and the records the engine keeps for the module. Starting values therefore have to be in the
 * preferences or the schematic before the call. The last tests cover the control layout and the
 * helpers for the script library field and folder separators.
 */
#include "ExportFixture.h"
#include "editor/schematic/TriggerLimitDlg.h"
#include "editor/support/DLLWarningDlg.h"
#include "editor/support/export/ExportDialogSupport.h"
#include "editor/support/export/ExportExecutableDlg.h"
#include "editor/support/export/ExportVst.h"
#include "editor/support/export/OverwriteFileDlg.h"
#include "editor/support/export/ProgressDlg.h"
#include "engine/Helpers.h"
#include "graph/InstCustom.h"
#include "platform/ui/DialogModelWindow.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/system/InstVstPluginInfo.h"
#include "support/DialogLayout.h"
#include "support/IconBytes.h"

#include <cstring>
#include <functional>

using exporttest::ExportTest;
using exporttest::WriteFile;
using V2 = CExportVst2Tab;
using V3 = CExportVst3Tab;
using Exe = CExportExecutableDlg;

namespace
{

// Runs the plug-in dialog for the module with the script; answers its result.
int RunVst(CInstCustom* module, std::function<void(platform::Dialog&)> script)
{
    // DoModal takes its script from this queue, so the script goes in first. A script that leaves
    // the dialog open makes the result kIdCancel.
    platform::OffscreenResponder::Get().QueueDialogScript(std::move(script));
    CExportVst dialog(module);
    return dialog.DoModal();
}

// Works like RunVst for the program dialog, which is confirmed with kIdOk instead of an export
// button of its own.
int RunExe(CInstCustom* module, std::function<void(platform::Dialog&)> script)
{
    platform::OffscreenResponder::Get().QueueDialogScript(std::move(script));
    CExportExecutableDlg dialog(module);
    return dialog.DoModal();
}

// A plug-in info component whose inputs are fed by String edits of these texts.
void AddPluginInfo(SchematicBuilder& schematic,
                   const std::vector<std::pair<int, std::string>>& texts)
{
    CInst* info = schematic.Add(CInstVstPluginInfo::kTypeId, 30.0f, 2.0f);
    float y = 2.0f;
    for (const auto& [input, text] : texts)
    {
        // The height grows before it is used, so the edits stand at 5, 8, 11 and so on, in the
        // order of the list.
        auto* edit = static_cast<CInstAllEdit*>(
            schematic.Add(CInstAllEdit::kStringTypeId, 20.0f, y += 3.0f));
        edit->SetDisplayText(text);
        // The first number of each pair is the input's index; inputs that are not listed stay
        // unlinked.
        schematic.Link(edit->GetOutput(0), info->GetInput(input));
    }
}

// Accepts codes 32 to 124 except the listed characters: '#' (35) passes, while '%' (37) and '}'
// (125) do not. The range is tested first, which also keeps out the zero character that strchr
// would find at the end of the list.
bool IsRandomIdCharacter(char c)
{
    return c >= 32 && c <= 124 && std::strchr(" !\"%&<>", c) == nullptr;
}

} // namespace

TEST_F(ExportTest, PluginDialogStartsFromTheLabelAndThePreferencesAndCancelStoresNothing)
{
    // The vendor and the id are set here but the name is not, so the script can tell which values
    // come from the preferences and which from the module's label.
    GetPreferences().m_vstSettings32.m_vendorName = "Preferred Vendor";
    GetPreferences().m_vstSettings32.m_pluginId = "Pref";
    const int result = RunVst(schematic.Root(),
                              [](platform::Dialog& dialog)
                              {
                                  EXPECT_EQ(dialog.GetText(V2::kName), "Exported Module");
                                  EXPECT_EQ(dialog.GetText(V3::kName), "Exported Module");
                                  EXPECT_EQ(dialog.GetText(V2::kVendor), "Preferred Vendor");
                                  EXPECT_EQ(dialog.GetText(V2::kPluginId), "Pref");
                                  // Neither a MIDI input nor two outputs: an effect.
                                  EXPECT_EQ(dialog.GetSelection(V2::kKind), 0);
                                  dialog.TypeText(V2::kName, "Changed");
                                  dialog.Click(uint32_t(platform::kIdCancel));
                              });
    EXPECT_EQ(result, platform::kIdCancel);
    EXPECT_NE(GetPreferences().m_vstSettings32.m_pluginName, "Changed");
    // A cancelled dialog leaves no record for the module in the engine either.
    EXPECT_EQ(schematic.Synth().FindModuleVstExportSettings(schematic.Root()), nullptr);
}

TEST_F(ExportTest, PluginDialogTakesThePluginInfoComponentsTexts)
{
    // Input 0 drives two controls, the VST 2 kind and the VST 3 sub-category, and input 11 fills
    // both the 32-bit and the 64-bit folder.
    AddPluginInfo(schematic, {{0, "Instrument"},
                              {1, "Info Name"},
                              {2, "Info Vendor"},
                              {4, "InfI"},
                              {6, "info@example.com"},
                              {11, "/info/folder"}});
    RunVst(schematic.Root(),
           [](platform::Dialog& dialog)
           {
               EXPECT_EQ(dialog.GetSelection(V2::kKind), 1);
               EXPECT_EQ(dialog.GetText(V2::kName), "Info Name");
               EXPECT_EQ(dialog.GetText(V2::kVendor), "Info Vendor");
               EXPECT_EQ(dialog.GetText(V2::kPluginId), "InfI");
               EXPECT_EQ(dialog.GetText(V2::kFolder32), "/info/folder");
               EXPECT_EQ(dialog.GetText(V2::kFolder64), "/info/folder");
               EXPECT_EQ(GetVst3SubCategory(dialog.GetSelection(V3::kSubCategory)), "Instrument");
               EXPECT_EQ(dialog.GetText(V3::kEmail), "info@example.com");
           });
}

TEST_F(ExportTest, AnExportStoresTheRecordsForTheModuleAndInThePreferences)
{
    const int result = RunVst(schematic.Root(),
                              [](platform::Dialog& dialog)
                              {
                                  dialog.TypeText(V2::kName, "Stored");
                                  dialog.TypeText(V2::kFolder32, "/out/");
                                  EXPECT_TRUE(dialog.Click(V2::kExport));
                              });
    EXPECT_EQ(result, platform::kIdOk);
    const CPreferences& preferences = GetPreferences();
    EXPECT_EQ(preferences.m_vstSettings32.m_pluginName, "Stored");
    // The page has one name field, and its text goes into the records of both architectures.
    EXPECT_EQ(preferences.m_vstSettings64.m_pluginName, "Stored");
    EXPECT_EQ(preferences.m_vstSettings32.m_pluginsFolder, "/out");
    EXPECT_FALSE(preferences.m_exportedVst3Last);
    // The next dialog for the module starts from what the engine keeps for it.
    schematic.Root()->SetLabel("Another Label");
    RunVst(schematic.Root(),
           [](platform::Dialog& dialog) { EXPECT_EQ(dialog.GetText(V2::kName), "Stored"); });
}

TEST_F(ExportTest, ExportNeedsAFolderAndANameForEveryTickedArchitecture)
{
    RunVst(schematic.Root(),
           [](platform::Dialog& dialog)
           {
               dialog.TypeText(V2::kFolder32, "/a");
               // A click toggles the box, so it is clicked just when it is off; this reaches the
               // same state whatever the settings held.
               if (dialog.GetCheck(V2::kEnabled32) == 0)
                   dialog.Click(V2::kEnabled32);
               if (dialog.GetCheck(V2::kEnabled64) == 0)
                   dialog.Click(V2::kEnabled64);
               dialog.TypeText(V2::kFolder64, "");
               // The 64-bit box is ticked without a folder, which blocks the export although the
               // 32-bit folder is filled.
               EXPECT_FALSE(dialog.IsControlEnabled(V2::kExport));
               // Unticking the architecture drops its need for a folder and disables the folder
               // field.
               dialog.Click(V2::kEnabled64);
               EXPECT_TRUE(dialog.IsControlEnabled(V2::kExport));
               EXPECT_FALSE(dialog.IsControlEnabled(V2::kFolder64));
               dialog.Click(V2::kEnabled64);
               EXPECT_TRUE(dialog.IsControlEnabled(V2::kFolder64));
               EXPECT_FALSE(dialog.IsControlEnabled(V2::kExport));
               dialog.TypeText(V2::kFolder64, "/b");
               EXPECT_TRUE(dialog.IsControlEnabled(V2::kExport));
               // Both folders are filled at this point, so the empty name alone blocks the export.
               dialog.TypeText(V2::kName, "");
               EXPECT_FALSE(dialog.IsControlEnabled(V2::kExport));
               dialog.TypeText(V2::kName, "Name");
               // With both boxes off there is nothing to export, so the button is disabled even
               // though the name and the folders are filled.
               dialog.Click(V2::kEnabled32);
               dialog.Click(V2::kEnabled64);
               EXPECT_FALSE(dialog.IsControlEnabled(V2::kExport));
               // A click on a disabled control returns false and has no effect.
               EXPECT_FALSE(dialog.Click(V2::kExport));
           });
    RunExe(schematic.Root(),
           [](platform::Dialog& dialog)
           {
               // With this folder filled the 32-bit side cannot block OK, whether its box is
               // ticked or not, so the result depends on the 64-bit folder.
               dialog.TypeText(Exe::kFolder32, "/a");
               if (dialog.GetCheck(Exe::kEnabled64) == 0)
                   dialog.Click(Exe::kEnabled64);
               dialog.TypeText(Exe::kFolder64, "");
               EXPECT_FALSE(dialog.IsControlEnabled(uint32_t(platform::kIdOk)));
               dialog.TypeText(Exe::kFolder64, "/b");
               EXPECT_TRUE(dialog.IsControlEnabled(uint32_t(platform::kIdOk)));
           });
}

TEST_F(ExportTest, OneTrailingSeparatorIsRemovedFromEachFolder)
{
    RunVst(schematic.Root(),
           [](platform::Dialog& dialog)
           {
               // Typing fails while the field's page is not the chosen one; choosing tab 1 makes
               // the VST 3 page current.
               EXPECT_FALSE(dialog.TypeText(V3::kFolder32, "/elsewhere"));
               dialog.Choose(CExportVst::kTabs, 1);
               // One separator is removed, not the whole run: "/three//" is stored as "/three/".
               dialog.TypeText(V3::kFolder32, "/three//");
               if (dialog.GetCheck(V3::kEnabled64) == 0)
                   dialog.Click(V3::kEnabled64);
               // A backslash counts as a separator too, and the leading one stays.
               dialog.TypeText(V3::kFolder64, "\\sixty-four\\");
               dialog.Click(V3::kExport);
           });
    EXPECT_EQ(GetPreferences().m_vst3Settings32.m_pluginsFolder, "/three/");
    EXPECT_EQ(GetPreferences().m_vst3Settings64.m_pluginsFolder, "\\sixty-four");
    EXPECT_TRUE(GetPreferences().m_exportedVst3Last);
    // The next dialog opens on the VST 3 page.
    RunVst(schematic.Root(), [](platform::Dialog& dialog)
           { EXPECT_EQ(dialog.GetDlgItem(CExportVst::kTabs)->value, 1); });
}

TEST_F(ExportTest, RandomPluginIdsUseTheirCharacterRange)
{
    // An empty id makes the dialog generate one as it opens, which is the first id the loop
    // checks; the later rounds check those from the button.
    GetPreferences().m_vstSettings32.m_pluginId = "";
    RunVst(schematic.Root(),
           [](platform::Dialog& dialog)
           {
               std::string id = dialog.GetText(V2::kPluginId);
               for (int round = 0; round < 200; ++round)
               {
                   // Stops the script at the first id of a wrong length, before its characters are
                   // looked at.
                   ASSERT_EQ(id.size(), 4u);
                   for (char c : id)
                       EXPECT_TRUE(IsRandomIdCharacter(c)) << int(c);
                   dialog.Click(V2::kNewPluginId);
                   id = dialog.GetText(V2::kPluginId);
               }
               dialog.Click(V2::kExport);
           });
    // Both architectures must get the same id, since the page has a single field for it.
    EXPECT_EQ(GetPreferences().m_vstSettings32.m_pluginId,
              GetPreferences().m_vstSettings64.m_pluginId);
}

TEST_F(ExportTest, ANewPluginIdAtTheStartKeepsTheVst3SubCategory)
{
    // The empty id forces a new one at the start; filling it in must not reset the sub-category,
    // neither on the page nor in the stored records.
    GetPreferences().m_vstSettings32.m_pluginId = "";
    GetPreferences().m_vst3Settings32.m_exportType = 5;
    GetPreferences().m_vst3Settings64.m_exportType = 5;
    RunVst(schematic.Root(),
           [](platform::Dialog& dialog)
           {
               EXPECT_EQ(dialog.GetText(V2::kPluginId).size(), 4u);
               EXPECT_EQ(dialog.GetSelection(V3::kSubCategory), 5);
               // The export button needs a folder for the ticked architecture.
               dialog.TypeText(V2::kFolder32, "/out");
               dialog.Click(V2::kExport);
           });
    EXPECT_EQ(GetPreferences().m_vst3Settings32.m_exportType, 5);
    EXPECT_EQ(GetPreferences().m_vst3Settings64.m_exportType, 5);
}

TEST_F(ExportTest, AClassIdThatDoesNotParseIsRegeneratedNextTime)
{
    // The zero class id stands for none, so the dialog generates one when it opens.
    GetPreferences().m_vst3Settings32.m_classId = platform::Guid{};
    std::string generated;
    RunVst(schematic.Root(),
           [&](platform::Dialog& dialog)
           {
               dialog.Choose(CExportVst::kTabs, 1);
               generated = dialog.GetText(V3::kClassId);
               platform::Guid guid;
               // The field shows the id without braces, and they are added here for parsing.
               EXPECT_TRUE(StringToGuid("{" + generated + "}", guid));
               EXPECT_FALSE(guid == platform::Guid{});
               dialog.Click(V3::kNewClassId);
               EXPECT_NE(dialog.GetText(V3::kClassId), generated);
               // Text that does not parse does not block the export; it is stored as the zero
               // class id in both records.
               dialog.TypeText(V3::kClassId, "not a class id");
               dialog.Click(V3::kExport);
           });
    EXPECT_EQ(GetPreferences().m_vst3Settings32.m_classId, platform::Guid{});
    EXPECT_EQ(GetPreferences().m_vst3Settings64.m_classId, platform::Guid{});
    // Drops what the engine keeps for the module, so the next dialog starts from the preferences.
    // Their class id is now zero, and a new one is generated.
    schematic.Synth().RemoveModuleExportSettings(schematic.Root());
    RunVst(schematic.Root(),
           [](platform::Dialog& dialog)
           {
               platform::Guid guid;
               EXPECT_TRUE(StringToGuid("{" + dialog.GetText(V3::kClassId) + "}", guid));
               EXPECT_FALSE(guid == platform::Guid{});
           });
}

TEST_F(ExportTest, ProgramDialogStoresOnOkOnlyAndFallsBackToTheOwnIcon)
{
    // The file exists but holds no icon, so this covers unusable content and not a missing path.
    WriteFile(app / "not-an-icon.ico", "plain text");
    GetPreferences().m_exeSettings32.m_iconPath = app / "not-an-icon.ico";
    EXPECT_EQ(RunExe(schematic.Root(),
                     [](platform::Dialog& dialog)
                     {
                         EXPECT_EQ(dialog.GetText(Exe::kName), "Exported Module");
                         dialog.TypeText(Exe::kName, "Cancelled");
                         dialog.Click(uint32_t(platform::kIdCancel));
                     }),
              platform::kIdCancel);
    EXPECT_NE(GetPreferences().m_exeSettings32.m_name, "Cancelled");

    EXPECT_EQ(RunExe(schematic.Root(),
                     [](platform::Dialog& dialog)
                     {
                         dialog.TypeText(Exe::kName, "Program");
                         dialog.TypeText(Exe::kFolder32, "/programs/");
                         if (dialog.GetCheck(Exe::kEnabled32) == 0)
                             dialog.Click(Exe::kEnabled32);
                         // The 64-bit box ends up off, yet its record still receives the shared
                         // fields, as the name check below shows.
                         if (dialog.GetCheck(Exe::kEnabled64) != 0)
                             dialog.Click(Exe::kEnabled64);
                         // The click flips a state that is not known here, so the check compares
                         // the two records with each other instead of with a fixed value.
                         dialog.Click(Exe::kFullScreen);
                         dialog.Click(uint32_t(platform::kIdOk));
                     }),
              platform::kIdOk);
    const CPreferences& preferences = GetPreferences();
    EXPECT_EQ(preferences.m_exeSettings32.m_name, "Program");
    EXPECT_EQ(preferences.m_exeSettings64.m_name, "Program");
    EXPECT_EQ(preferences.m_exeSettings32.m_folder, "/programs");
    // The path that held no icon has been replaced by the program's own icon.
    EXPECT_EQ(preferences.m_exeSettings32.m_iconPath, GetIconFilePath());
    EXPECT_EQ(preferences.m_exeSettings64.m_startFullScreen,
              preferences.m_exeSettings32.m_startFullScreen);
    ASSERT_NE(schematic.Synth().FindModuleExportSettings(schematic.Root()), nullptr);
    EXPECT_EQ(schematic.Synth().FindModuleExportSettings(schematic.Root())->first.m_name,
              "Program");
}

// Each preview shows its record's icon, and the default button brings the own icon back.
TEST_F(ExportTest, TheProgramDialogsPreviewsShowTheChosenIcons)
{
    // Pixels are written as alpha, red, green, blue, so these are four opaque reds, followed by
    // four opaque blues.
    const uint32_t red[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
    const uint32_t blue[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    // The own icon is red and the 64-bit record points to the blue one. The 32-bit preview should
    // therefore be red and the 64-bit preview blue.
    WriteBytes(GetIconFilePath(), MakeIcon(red));
    WriteBytes(app / "chosen.ico", MakeIcon(blue));
    GetPreferences().m_exeSettings64.m_iconPath = app / "chosen.ico";
    RunExe(schematic.Root(),
           [](platform::Dialog& dialog)
           {
               // The middle of a preview on the drawn dialog.
               platform::DialogModelWindow window(dialog);
               ASSERT_TRUE(window.Open("Export"));
               window.Update();
               // Reads the centre pixel of a control from the window's surface, so it sees what
               // was last drawn and not the dialog's current state.
               const auto shown = [&](uint32_t id)
               {
                   const platform::WindowRect rect = dialog.GetDlgItem(id)->rect;
                   return window.GetSurface().GetPixel((rect.left + rect.right) / 2,
                                                       (rect.top + rect.bottom) / 2);
               };
               EXPECT_EQ(shown(Exe::kIconPreview32), 0xFFFF0000u);
               EXPECT_EQ(shown(Exe::kIconPreview64), 0xFF0000FFu);
               if (dialog.GetCheck(Exe::kEnabled64) == 0)
                   dialog.Click(Exe::kEnabled64);
               dialog.Click(Exe::kDefaultIcon64);
               // The button changed the dialog behind the window's back; without passing the
               // change on and drawing again, the preview would still be blue.
               window.ShowModelChange();
               window.Update();
               EXPECT_EQ(shown(Exe::kIconPreview64), 0xFFFF0000u);
               dialog.Click(uint32_t(platform::kIdCancel));
           });
}

// A module without an engine still starts the plug-in dialog from its label and its plug-in
// info component.
TEST_F(ExportTest, PluginDialogTakesTheDefaultsOfAModuleWithoutEngine)
{
    CInstCustom loose(1, nullptr, {0, 0}, nullptr);
    loose.SetLabel("Loose Module");
    // The case depends on this: without an engine there are no kept settings to look up for the
    // module.
    ASSERT_EQ(loose.GetSynth(), nullptr);
    RunVst(&loose,
           [](platform::Dialog& dialog)
           {
               EXPECT_EQ(dialog.GetText(V2::kName), "Loose Module");
               EXPECT_EQ(dialog.GetText(V3::kName), "Loose Module");
               dialog.Click(uint32_t(platform::kIdCancel));
           });
}

// Every dialog's controls have an area inside the dialog and none hides another.
TEST_F(ExportTest, EveryDialogLaysItsControlsOutWithoutOverlaps)
{
    const auto expectLaidOut = [](const platform::Dialog& dialog)
    {
        // Adds the dialog's title to a failure, since several dialogs go through the same check.
        SCOPED_TRACE(dialog.GetTitle());
        // Comparing with an empty list, instead of testing for emptiness, prints the faults that
        // were found.
        EXPECT_EQ(FindDialogLayoutFaults(dialog), std::vector<std::string>{});
    };
    expectLaidOut(CProgressDlg(nullptr));
    expectLaidOut(COverwriteFileDlg("/some/file"));
    expectLaidOut(CDLLWarningDlg(7500, "A driver"));
    expectLaidOut(CTriggerLimitDlg(nullptr));
    expectLaidOut(CExportExecutableDlg(schematic.Root()));
    // The plug-in dialog makes its pages as it opens.
    RunVst(schematic.Root(),
           [&](platform::Dialog& dialog)
           {
               expectLaidOut(dialog);
               dialog.Click(uint32_t(platform::kIdCancel));
           });
}

TEST(ExportDialogSupport, ScriptLibraryFieldIsABitAndAMode)
{
    struct Case
    {
        int32_t stored;
        int32_t check;
        int32_t mode;
    };
    // The value 16 is the check box and 1 is the list's mode: 17 gives a ticked box and mode 1,
    // while 1 gives an unticked box and mode 1.
    for (const Case& c : {Case{16, 1, 0}, Case{17, 1, 1}, Case{0, 0, 0}, Case{1, 0, 1}})
    {
        platform::Dialog dialog(1, "", 10, 10);
        dialog.AddControl({1, platform::DialogControlKind::CheckBox, "", {}});
        platform::DialogControl& list =
            dialog.AddControl({2, platform::DialogControlKind::DropList, "", {}});
        // The list needs both entries so that modes 0 and 1 can be selected.
        list.items = {"a", "b"};
        int32_t value = c.stored;
        // False copies the value into the controls; the exchange with true further down reads it
        // back from them.
        platform::DataExchange load(dialog, false);
        ExchangeScriptLibraries(load, 1, 2, value);
        EXPECT_EQ(dialog.GetCheck(1), c.check);
        EXPECT_EQ(dialog.GetSelection(2), c.mode);
        // A value that none of the cases uses shows that saving rebuilds the whole field and keeps
        // no earlier bits.
        value = -5;
        platform::DataExchange save(dialog, true);
        ExchangeScriptLibraries(save, 1, 2, value);
        EXPECT_EQ(value, c.stored);
    }
    std::string path = "/a//";
    // Despite its name it removes a forward slash as well, and just one per call.
    RemoveTrailingBackslash(path);
    EXPECT_EQ(path, "/a/");
}
