/*
 * Runs the dialog that exports a module as a plug-in, with a VST2 and a VST3 page in one tab
 * control. The dialog owns the settings of both formats, as a pair of records each, with index 0
 * for 32-bit and 1 for 64-bit; the pages edit them through a reference to the dialog. Templates
 * and an id table per page carry the behaviour the pages share. A command goes from the dialog to
 * its pages, and a page's Export button ends in Finish, which stores the records for the export
 * command to read. One UpdateData exchanges both pages at once, so both must exist and be filled
 * before a control is saved.
 */
#include "editor/support/export/ExportVst.h"

#include "editor/support/export/ExportDialogSupport.h"
#include "engine/Helpers.h"
#include "engine/Preferences.h"
#include "graph/InstCustom.h"
#include "platform/Guid.h"
#include "platform/ui/EditControl.h"
#include "primitives/system/InstVstPluginInfo.h"
#include "primitives/system/WindowUtilities.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

namespace
{

using Kind = platform::DialogControlKind;

// These values are also the positions of "Fx" and "Instrument" in the kind list, so the two must
// change together.
constexpr int32_t kFxKind = 0;
constexpr int32_t kInstrumentKind = 1;
// The characters of a random plug-in id: printable, without those hosts' files quote badly.
constexpr int kIdFirstCharacter = 32;
// Drawn characters run from 32 to 32 + 92 = 124; the excluded ones in that range are drawn again.
constexpr int kIdCharacterRange = 93;
constexpr const char* kIdExcludedCharacters = " !\"%&<>";

// The per-architecture fields (enabled, folder, launch) stay; the rest follows the 32-bit
// record.
template <typename Settings> void CopySharedFields(const Settings& from, Settings& to)
{
    // Copies everything and then restores the three fields of the target, so new fields are shared
    // by default. It serves both the VST2 and the VST3 record type.
    Settings shared = from;
    shared.m_pluginsFolder = to.m_pluginsFolder;
    shared.m_export = to.m_export;
    shared.m_launchHostOnCompletion = to.m_launchHostOnCompletion;
    to = shared;
}

void ExchangeVersion(platform::DataExchange& exchange, uint32_t id, int32_t& version)
{
    // The version passes through text in both directions. On saving, atoi reads the leading
    // digits: "12a" gives 12, and an empty or non-numeric text gives 0.
    std::string text = std::to_string(version);
    exchange.Text(id, text);
    if (exchange.IsSaving())
        version = std::atoi(text.c_str());
}

void ExchangeClassId(platform::DataExchange& exchange, uint32_t id, platform::Guid& guid)
{
    std::string text = GuidToString(guid);
    // Cuts the first and last character, the braces, for display; they are put back before the
    // text is parsed on saving.
    text = text.substr(1, text.size() - 2);
    exchange.Text(id, text);
    if (exchange.IsSaving())
        StringToGuid("{" + text + "}", guid);
}

// Seeded from the clock as (minute x 100 + second) x 1000 + milliseconds, UTC.
uint32_t ClockSeed()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    // At 7 minutes 30.250 seconds past the hour this is (7 x 100 + 30) x 1000 + 250 = 730250. The
    // largest value, at 59:59.999, is 5959999, which fits in 32 bits.
    return uint32_t((utc.tm_min * 100 + utc.tm_sec) * 1000 + milliseconds);
}

// The controls both pages have, at the same places.
struct PageIds
{
    // The tables below fill this struct by position, so inserting or moving a field here means
    // doing the same in both tables. firstHeader is the first of four consecutive heading ids.
    uint32_t firstHeader, name, enabled32, enabled64, folder32, folder64, choose32, choose64,
        launch32, launch64, vendor, version, embed, scriptOn, scriptMode, waveTable, exportButton;
};

// Adds the controls both formats have, under the ids of the given page. What differs between the
// formats is added afterwards by each page's CreatePage, in the room left at the right and in the
// middle.
void AddCommonControls(platform::Dialog& parent, int32_t page, const PageIds& ids)
{
    auto add = [&](uint32_t id, Kind kind, const char* text, platform::WindowRect rect)
    {
        platform::DialogControl control(id, kind, text, rect);
        // Ties the control to its tab; the number is the page's index in the dialog's list.
        control.page = page;
        return &parent.AddControl(std::move(control));
    };
    using platform::ControlRect;
    const struct
    {
        const char* text;
        platform::WindowRect rect;
    } headings[4] = {{"Plug-in", ControlRect(12, 34, 492, 16)},
                     {"32-bit", ControlRect(12, 80, 230, 16)},
                     {"64-bit", ControlRect(262, 80, 230, 16)},
                     {"Options", ControlRect(12, 166, 492, 16)}};
    for (uint32_t i = 0; i < 4; ++i)
        add(ids.firstHeader + i, Kind::Static, headings[i].text, headings[i].rect);
    add(ids.name, Kind::Edit, "", ControlRect(100, 54, 300, 20));
    for (int arch = 0; arch < 2; ++arch)
    {
        const bool is64 = arch == 1;
        // As in the program dialog, the columns start at x = 12 and x = 262.
        const int32_t x = 12 + arch * 250;
        add(is64 ? ids.enabled64 : ids.enabled32, Kind::CheckBox, "Export",
            ControlRect(x, 100, 230, 16));
        add(is64 ? ids.folder64 : ids.folder32, Kind::Edit, "", ControlRect(x, 120, 190, 20));
        add(is64 ? ids.choose64 : ids.choose32, Kind::Button, "...",
            ControlRect(x + 196, 120, 34, 20));
        add(is64 ? ids.launch64 : ids.launch32, Kind::CheckBox, "Launch the test host",
            ControlRect(x, 144, 230, 16));
    }
    add(ids.vendor, Kind::Edit, "", ControlRect(100, 186, 200, 20));
    add(ids.version, Kind::Edit, "", ControlRect(100, 210, 80, 20));
    add(ids.embed, Kind::CheckBox, "Embed all SDK module files", ControlRect(12, 310, 300, 16));
    add(ids.scriptOn, Kind::CheckBox, "Carry the script libraries", ControlRect(12, 330, 200, 16));
    // The returned pointer is used at once to fill the list; the index of an item is the mode that
    // ExchangeScriptLibraries stores.
    add(ids.scriptMode, Kind::DropList, "", ControlRect(220, 328, 180, 20))->items = {
        kScriptLibraryModes[0], kScriptLibraryModes[1]};
    add(ids.waveTable, Kind::CheckBox, "Create wave-table cache files",
        ControlRect(12, 350, 300, 16));
    add(ids.exportButton, Kind::Button, "Export", ControlRect(400, 350, 90, 24));
}

// The enable rules of a page: the target controls follow their architecture's box; export
// needs one architecture, and a folder and a name for each one ticked.
void ApplyPageEnableRules(platform::Dialog& dialog, const PageIds& ids)
{
    // Reads the controls and not the records, so callers bring the controls up to date first.
    const bool on32 = dialog.GetCheck(ids.enabled32) != 0;
    const bool on64 = dialog.GetCheck(ids.enabled64) != 0;
    for (uint32_t id : {ids.folder32, ids.choose32, ids.launch32})
        dialog.EnableControl(id, on32);
    for (uint32_t id : {ids.folder64, ids.choose64, ids.launch64})
        dialog.EnableControl(id, on64);
    const bool hasName = !dialog.GetText(ids.name).empty();
    // An architecture that is not ticked never blocks the export. With only 64-bit ticked, an
    // empty 32-bit folder does not matter, but the 64-bit folder and the name must be filled in.
    const bool complete32 = !on32 || (hasName && !dialog.GetText(ids.folder32).empty());
    const bool complete64 = !on64 || (hasName && !dialog.GetText(ids.folder64).empty());
    dialog.EnableControl(ids.exportButton, (on32 || on64) && complete32 && complete64);
}

// What both pages do with their controls; false for a control that is not the page's own.
template <typename Settings>
bool HandlePageCommand(CExportVst& owner, const PageIds& ids, Settings (&records)[2], uint32_t id,
                       uint32_t code, ExportVstType type)
{
    // Must stay ahead of the next test, which matches the same folder ids with other codes.
    // Trimming on loss of focus lets the user type a separator in the middle of a path.
    if ((id == ids.folder32 || id == ids.folder64) && code == platform::kEnKillFocus)
    {
        // Saving first and loading afterwards keeps what was typed in other controls, since the
        // load rewrites the controls of both pages.
        owner.UpdateData(true);
        RemoveTrailingBackslash(records[id == ids.folder64 ? 1 : 0].m_pluginsFolder);
        owner.UpdateData(false);
        return true;
    }
    if (id == ids.name || id == ids.folder32 || id == ids.folder64 || id == ids.enabled32 ||
        id == ids.enabled64)
    {
        // Save first: this brings name, folders and ticks into the records before the Export
        // button is enabled or disabled.
        owner.UpdateData(true);
        ApplyPageEnableRules(owner, ids);
        return true;
    }
    if (id == ids.choose32 || id == ids.choose64)
    {
        owner.UpdateData(true);
        // The chooser writes straight into the dialog's record. On cancel the folder stays the
        // same, so the reload below changes nothing.
        BrowseForFolder(owner.GetParent(), records[id == ids.choose64 ? 1 : 0].m_pluginsFolder);
        owner.UpdateData(false);
        ApplyPageEnableRules(owner, ids);
        return true;
    }
    if (id == ids.exportButton)
    {
        // Handles the architectures one after the other. Each trimmed folder is loaded into its
        // control before the next UpdateData(true), which would otherwise bring the untrimmed text
        // back.
        for (Settings& record : records)
        {
            owner.UpdateData(true);
            RemoveTrailingBackslash(record.m_pluginsFolder);
            owner.UpdateData(false);
        }
        // A last save, so that Finish stores exactly what the controls show.
        owner.UpdateData(true);
        owner.Finish(type);
        return true;
    }
    // The dialog then offers the command to its next page.
    return false;
}

// Binds the shared controls to records[0] only; folder, export and launch have a control for each
// record. The caller must follow with CopySharedFields, or records[1] keeps old values for the
// rest.
template <typename Settings>
void ExchangeCommonFields(platform::DataExchange& exchange, const PageIds& ids,
                          Settings (&records)[2])
{
    exchange.Text(ids.name, records[0].m_pluginName);
    exchange.Text(ids.folder32, records[0].m_pluginsFolder);
    exchange.Text(ids.folder64, records[1].m_pluginsFolder);
    DDX_CheckBool(exchange, ids.enabled32, records[0].m_export);
    DDX_CheckBool(exchange, ids.enabled64, records[1].m_export);
    DDX_CheckBool(exchange, ids.launch32, records[0].m_launchHostOnCompletion);
    DDX_CheckBool(exchange, ids.launch64, records[1].m_launchHostOnCompletion);
    exchange.Text(ids.vendor, records[0].m_vendorName);
    ExchangeVersion(exchange, ids.version, records[0].m_pluginVersion);
    DDX_CheckBool(exchange, ids.embed, records[0].m_embedAllDlls);
    ExchangeScriptLibraries(exchange, ids.scriptOn, ids.scriptMode, records[0].m_embedRubyLibs);
    DDX_CheckBool(exchange, ids.waveTable, records[0].m_createWaveTableFiles);
}

using V2 = CExportVst2Tab;
using V3 = CExportVst3Tab;
// The values follow the field order of PageIds. The headings take 8903 to 8906.
constexpr PageIds kVst2Ids = {
    8903,           V2::kName,     V2::kEnabled32,      V2::kEnabled64,
    V2::kFolder32,  V2::kFolder64, V2::kChooseFolder32, V2::kChooseFolder64,
    V2::kLaunch32,  V2::kLaunch64, V2::kVendor,         V2::kVersion,
    V2::kEmbedDlls, V2::kScriptOn, V2::kScriptMode,     V2::kWaveTableCache,
    V2::kExport};
// Same order as the VST2 table; the headings take 9003 to 9006.
constexpr PageIds kVst3Ids = {
    9003,           V3::kName,     V3::kEnabled32,      V3::kEnabled64,
    V3::kFolder32,  V3::kFolder64, V3::kChooseFolder32, V3::kChooseFolder64,
    V3::kLaunch32,  V3::kLaunch64, V3::kVendor,         V3::kVersion,
    V3::kEmbedDlls, V3::kScriptOn, V3::kScriptMode,     V3::kWaveTableCache,
    V3::kExport};

// A text of the plug-in info component taken when it is not empty.
void TakeText(const std::string& text, std::string& first, std::string& second)
{
    // An empty text leaves both records with the value found before, from the preferences or the
    // label.
    if (!text.empty())
        first = second = text;
}

// Lays the module's own values over the preferences already in the records. The order sets the
// priority: label and MIDI check first, then the plug-in info component, which can override both.
void FillVst2Defaults(CInstCustom& module, CExportVstSettings (&records)[2])
{
    // Takes a pointer to a member and writes the value to that field of both records, which keeps
    // the architectures alike.
    auto both = [&records](auto field, auto value)
    {
        records[0].*field = value;
        records[1].*field = value;
    };
    if (!module.GetLabel().empty())
        both(&CExportVstSettings::m_pluginName, module.GetLabel());
    // A guess from the module's connections; when it does not apply, the type from the preferences
    // stays.
    if (module.HasMidiInStereoOut())
        both(&CExportVstSettings::m_exportType, kInstrumentKind);
    CInstVstPluginInfo* info = FindPluginInfo(&module);
    if (info == nullptr)
        return;
    // With a component present its kind decides, whatever the guess above was.
    both(&CExportVstSettings::m_exportType, info->IsEffect() ? kFxKind : kInstrumentKind);
    TakeText(info->GetInput1Text(), records[0].m_pluginName, records[1].m_pluginName);
    TakeText(info->GetInput2Text(), records[0].m_vendorName, records[1].m_vendorName);
    TakeText(info->GetInput4Text(), records[0].m_pluginId, records[1].m_pluginId);
    TakeText(info->GetInput11Text(), records[0].m_pluginsFolder, records[1].m_pluginsFolder);
    const std::string version = info->GetInput3Text();
    // Without this test an empty text would become version 0 through atoi.
    if (!version.empty())
        both(&CExportVstSettings::m_pluginVersion, std::atoi(version.c_str()));
    // Flags have no empty state, so the component's values replace the preferences even when they
    // are false.
    both(&CExportVstSettings::m_embedAllDlls, info->GetInput10Bool());
    both(&CExportVstSettings::m_createWaveTableFiles, info->GetInput9Bool());
}

// Same priority as for VST2, but the type is an index into the sub-category list, and e-mail,
// address, class id and editor resizing are added.
void FillVst3Defaults(CInstCustom& module, CExportVst3Settings (&records)[2])
{
    auto both = [&records](auto field, auto value)
    {
        records[0].*field = value;
        records[1].*field = value;
    };
    if (!module.GetLabel().empty())
        both(&CExportVst3Settings::m_pluginName, module.GetLabel());
    if (module.HasMidiInStereoOut())
        both(&CExportVst3Settings::m_exportType, CInstVstPluginInfo::kInstrumentCategory);
    CInstVstPluginInfo* info = FindPluginInfo(&module);
    if (info == nullptr)
        return;
    // Replaces the instrument guess above whenever there is a component.
    both(&CExportVst3Settings::m_exportType, info->GetCategoryIndex());
    TakeText(info->GetInput1Text(), records[0].m_pluginName, records[1].m_pluginName);
    TakeText(info->GetInput2Text(), records[0].m_vendorName, records[1].m_vendorName);
    TakeText(info->GetInput6Text(), records[0].m_email, records[1].m_email);
    TakeText(info->GetInput7Text(), records[0].m_url, records[1].m_url);
    TakeText(info->GetInput11Text(), records[0].m_pluginsFolder, records[1].m_pluginsFolder);
    const std::string version = info->GetInput3Text();
    if (!version.empty())
        both(&CExportVst3Settings::m_pluginVersion, std::atoi(version.c_str()));
    const platform::Guid classId = info->GetClassId();
    // An all-zero id counts as not given and leaves the one from the preferences; if that is zero
    // too, the page creates one when the dialog opens.
    if (!(classId == platform::Guid{}))
        both(&CExportVst3Settings::m_classId, classId);
    both(&CExportVst3Settings::m_embedAllDlls, info->GetInput10Bool());
    both(&CExportVst3Settings::m_hostEditorResizing, info->GetInput8Bool());
    both(&CExportVst3Settings::m_createWaveTableFiles, info->GetInput9Bool());
}

} // namespace

// VST 2 page ---------------------------------------------------------------------------------

void CExportVst2Tab::CreatePage(platform::Dialog& parent, int32_t page)
{
    // The common controls, headings included, come first; the header objects at the end attach to
    // them by id.
    AddCommonControls(parent, page, kVst2Ids);
    // The drop lists have their items before either page's first exchange: the dialog
    // exchanges both pages at once, and a list without items would lose the selection.
    platform::DialogControl kind(kKind, Kind::DropList, "",
                                 platform::ControlRect(320, 186, 120, 20));
    kind.page = page;
    // The item order gives the stored type: "Fx" is 0 and "Instrument" is 1.
    kind.items = {"Fx", "Instrument"};
    parent.AddControl(std::move(kind));
    platform::DialogControl id(kPluginId, Kind::Edit, "", platform::ControlRect(100, 234, 80, 20));
    id.page = page;
    parent.AddControl(std::move(id));
    platform::DialogControl newId(kNewPluginId, Kind::Button, "New id",
                                  platform::ControlRect(190, 234, 80, 20));
    newId.page = page;
    parent.AddControl(std::move(newId));
    for (uint32_t i = 0; i < 4; ++i)
        m_headers[i].SubclassDlgItem(kVst2Ids.firstHeader + i, parent);
}

// The controls must be loaded before NewRandomId, because that begins by saving them; with
// unfilled controls it would overwrite the records of both pages.
void CExportVst2Tab::OnInitDialog()
{
    m_owner.UpdateData(false);
    // An id from stored settings, the plug-in info or the preferences is kept, so a further export
    // does not change it.
    if (m_owner.m_settings.vst[0].m_pluginId.empty())
        NewRandomId();
    ApplyEnableRules();
}

// Adds the id and the kind to the common fields. These too are bound to the 32-bit record and
// reach the 64-bit one through the copy at the end.
void CExportVst2Tab::DoDataExchange(platform::DataExchange& exchange)
{
    CExportVstSettings(&records)[2] = m_owner.m_settings.vst;
    ExchangeCommonFields(exchange, kVst2Ids, records);
    exchange.Text(kPluginId, records[0].m_pluginId);
    exchange.Selection(kKind, records[0].m_exportType);
    // Also runs when loading, so the records already agree on the shared fields before the user
    // edits anything.
    CopySharedFields(records[0], records[1]);
}

void CExportVst2Tab::ApplyEnableRules()
{
    ApplyPageEnableRules(m_owner, kVst2Ids);
}

// Draws a new four-character id and puts it in both records. The surrounding save and load keep
// unsaved input and show the result.
void CExportVst2Tab::NewRandomId()
{
    m_owner.UpdateData(true);
    // Only the length of this text counts, as the loop replaces its characters one by one.
    std::string id = "1234";
    std::minstd_rand generator(ClockSeed());
    for (char& character : id)
    {
        // A remainder of 33 gives 33 + 32 = 65, the letter A, which is kept. A remainder of 2
        // gives 34, the double quote, which is excluded and drawn again.
        do
            character = char(int(generator() % kIdCharacterRange) + kIdFirstCharacter);
        while (std::strchr(kIdExcludedCharacters, character) != nullptr);
    }
    // Both architectures carry the same id.
    m_owner.m_settings.vst[0].m_pluginId = id;
    m_owner.m_settings.vst[1].m_pluginId = id;
    m_owner.UpdateData(false);
}

// Takes the one button that is special to this page and leaves the rest to the shared handler,
// whose result tells the dialog whether to go on looking.
bool CExportVst2Tab::OnCommand(uint32_t id, uint32_t code)
{
    if (id == kNewPluginId)
    {
        NewRandomId();
        return true;
    }
    return HandlePageCommand(m_owner, kVst2Ids, m_owner.m_settings.vst, id, code,
                             ExportVstType::kVst2);
}

// VST 3 page ---------------------------------------------------------------------------------

void CExportVst3Tab::CreatePage(platform::Dialog& parent, int32_t page)
{
    // Adds the common controls and then, from a table, those that VST3 alone has. The sub-category
    // list is filled here as well, in index order, because the stored type is the position in it.
    AddCommonControls(parent, page, kVst3Ids);
    const struct
    {
        uint32_t id;
        Kind kind;
        const char* text;
        platform::WindowRect rect;
    } controls[] = {{kSubCategory, Kind::DropList, "", platform::ControlRect(320, 186, 160, 20)},
                    {kEmail, Kind::Edit, "", platform::ControlRect(100, 234, 200, 20)},
                    {kUrl, Kind::Edit, "", platform::ControlRect(100, 258, 200, 20)},
                    {kClassId, Kind::Edit, "", platform::ControlRect(100, 282, 280, 20)},
                    {kNewClassId, Kind::Button, "New id", platform::ControlRect(390, 282, 80, 20)},
                    {kResizing, Kind::CheckBox, "Host may resize the editor",
                     platform::ControlRect(320, 310, 180, 16)}};
    for (const auto& control : controls)
    {
        platform::DialogControl made(control.id, control.kind, control.text, control.rect);
        // Without the page number the control would not be tied to this tab.
        made.page = page;
        parent.AddControl(std::move(made));
    }
    // Filled before either page's first exchange, as the VST 2 page's kind list.
    if (platform::DialogControl* list = parent.GetDlgItem(kSubCategory))
        for (int32_t i = 0; i < CInstVstPluginInfo::kCategoryCount; ++i)
            list->items.push_back(GetVst3SubCategory(i));
    for (uint32_t i = 0; i < 4; ++i)
        m_headers[i].SubclassDlgItem(kVst3Ids.firstHeader + i, parent);
}

// Loads the controls before a class id may be made, since NewClassId starts by saving them into
// the records.
void CExportVst3Tab::OnInitDialog()
{
    m_owner.UpdateData(false);
    // A class id that is already set is kept, so exporting again gives the same one.
    if (m_owner.m_settings.vst3[0].m_classId == platform::Guid{})
        NewClassId();
    ApplyEnableRules();
}

// Same pattern as the VST2 page: common fields, own fields into the 32-bit record, then the copy
// to the 64-bit record.
void CExportVst3Tab::DoDataExchange(platform::DataExchange& exchange)
{
    CExportVst3Settings(&records)[2] = m_owner.m_settings.vst3;
    ExchangeCommonFields(exchange, kVst3Ids, records);
    exchange.Selection(kSubCategory, records[0].m_exportType);
    exchange.Text(kEmail, records[0].m_email);
    exchange.Text(kUrl, records[0].m_url);
    // Shown without braces and parsed again on saving.
    ExchangeClassId(exchange, kClassId, records[0].m_classId);
    DDX_CheckBool(exchange, kResizing, records[0].m_hostEditorResizing);
    CopySharedFields(records[0], records[1]);
}

void CExportVst3Tab::ApplyEnableRules()
{
    ApplyPageEnableRules(m_owner, kVst3Ids);
}

void CExportVst3Tab::NewClassId()
{
    // Brings unsaved input into the records, which the load at the end would otherwise overwrite.
    m_owner.UpdateData(true);
    platform::Guid guid;
    platform::CreateGuid(guid);
    // One class id serves both architectures.
    m_owner.m_settings.vst3[0].m_classId = guid;
    m_owner.m_settings.vst3[1].m_classId = guid;
    m_owner.UpdateData(false);
}

// Like the VST2 page, handles its own id button and passes the rest to the shared handler with the
// VST3 records.
bool CExportVst3Tab::OnCommand(uint32_t id, uint32_t code)
{
    if (id == kNewClassId)
    {
        NewClassId();
        return true;
    }
    return HandlePageCommand(m_owner, kVst3Ids, m_owner.m_settings.vst3, id, code,
                             ExportVstType::kVst3);
}

// The dialog ----------------------------------------------------------------------------------

CExportVst::CExportVst(CInstCustom* module, platform::WindowHandle parent)
    : platform::Dialog(kTemplateId, "Export as Plug-in", 520, 420), m_module(module),
      m_parent(parent)
{
    // The pages' controls lie inside the tab control; Cancel lies below it.
    AddControl({kTabs, Kind::TabPages, "", platform::ControlRect(4, 4, 512, 380)});
    // Cancel belongs to no page, while each page has an Export button of its own, which tells
    // Finish the format.
    AddControl({uint32_t(platform::kIdCancel), Kind::Button, "Cancel",
                platform::ControlRect(428, 390, 80, 24)});

    CPreferences& preferences = GetPreferences();
    // Copies, so cancelling the dialog leaves the preferences untouched.
    m_settings.vst[0] = preferences.m_vstSettings32;
    m_settings.vst[1] = preferences.m_vstSettings64;
    m_settings.vst3[0] = preferences.m_vst3Settings32;
    m_settings.vst3[1] = preferences.m_vst3Settings64;
    if (module == nullptr)
        return;
    // Settings stored for the module win; a module without them (also one without an engine)
    // starts from its label and its plug-in info.
    CSynth* synth = module->GetSynth();
    if (ModuleVstExportSettings* stored =
            synth != nullptr ? synth->FindModuleVstExportSettings(module) : nullptr)
    {
        // Replaces the records of both formats at once; label and plug-in info are then not
        // consulted.
        m_settings = *stored;
        return;
    }
    FillVst2Defaults(*module, m_settings.vst);
    FillVst3Defaults(*module, m_settings.vst3);
}

// The index is the page's place in m_pages, the position of its title among the tabs and the page
// number of its controls. Adding all three here keeps them equal.
void CExportVst::AddPage(CExportVstTabBase& page, const std::string& title)
{
    const int32_t index = int32_t(m_pages.size());
    m_pages.push_back(&page);
    if (platform::DialogControl* tabs = GetDlgItem(kTabs))
        tabs->items.push_back(title);
    // Comes after the title is added; the page creates its controls but does not exchange them
    // yet.
    page.CreatePage(*this, index);
}

// Both pages are created before either is initialised, because a page's first UpdateData already
// exchanges the controls of both.
bool CExportVst::OnInitDialog()
{
    AddPage(m_vst2Page, "VST2");
    AddPage(m_vst3Page, "VST3");
    // 1 stands for VST3 because that page is added second; Finish relies on the same order.
    m_currentPage = GetPreferences().m_exportedVst3Last ? 1 : 0;
    if (platform::DialogControl* tabs = GetDlgItem(kTabs))
        tabs->value = m_currentPage;
    for (CExportVstTabBase* page : m_pages)
        page->OnInitDialog();
    return true;
}

void CExportVst::DoDataExchange(platform::DataExchange& exchange)
{
    // Covers the hidden page too, so input on it is kept when the user switches tabs or exports
    // from the other page. Before the pages are added this does nothing.
    for (CExportVstTabBase* page : m_pages)
        page->DoDataExchange(exchange);
}

void CExportVst::OnCommand(uint32_t id, uint32_t code)
{
    // A change of tab only updates the current page; no records are exchanged.
    if (id == kTabs && code == platform::kTcnSelChange)
    {
        const platform::DialogControl* tabs = GetDlgItem(kTabs);
        // The value is checked against the page list, and an index out of range leaves the current
        // page as it was.
        if (tabs != nullptr && tabs->value >= 0 && size_t(tabs->value) < m_pages.size())
            m_currentPage = tabs->value;
        return;
    }
    // The first page that claims the command ends the search; an id that neither knows is ignored.
    for (CExportVstTabBase* page : m_pages)
        if (page->OnCommand(id, code))
            return;
}

// Closes the dialog for the given format. The records must be up to date by now, as no UpdateData
// happens here; the Export branch of HandlePageCommand sees to that.
void CExportVst::Finish(ExportVstType type)
{
    m_exportType = type;
    // Without a format this acts as a cancel, and neither the engine nor the preferences are
    // changed.
    if (type == ExportVstType::kNone)
    {
        EndDialog(platform::kIdCancel);
        return;
    }
    CSynth* synth = m_module != nullptr ? m_module->GetSynth() : nullptr;
    // Stores the records of both formats for the module, so the next dialog for it starts from
    // them.
    if (synth != nullptr)
        synth->SetModuleVstExportSettings(m_module, m_settings);
    CPreferences& preferences = GetPreferences();
    // All four records are written whichever format was chosen. ExportAsPlugin reads them from the
    // preferences once the dialog has returned, so this must come before EndDialog.
    preferences.m_vstSettings32 = m_settings.vst[0];
    preferences.m_vstSettings64 = m_settings.vst[1];
    preferences.m_vst3Settings32 = m_settings.vst3[0];
    preferences.m_vst3Settings64 = m_settings.vst3[1];
    // Remembers the open tab, which OnInitDialog selects next time.
    preferences.m_exportedVst3Last = m_currentPage == 1;
    EndDialog(platform::kIdOk);
}
