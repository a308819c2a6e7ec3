/*
 * Runs the dialog that exports a module as a program, editing one record for each architecture.
 * The constructor fills the records from the preferences, then from the settings stored for the
 * module or, failing those, from its label and plug-in info. UpdateData moves values between
 * records and controls through DoDataExchange, so code that changes a record must first save the
 * controls and afterwards load them again. OnOK writes the records to the engine and the
 * preferences, where the export command reads them after the dialog has closed.
 */
#include "editor/support/export/ExportExecutableDlg.h"

#include "editor/support/export/ExportDialogSupport.h"
#include "engine/Paths.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "platform/draw/IconFile.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/EditControl.h"
#include "primitives/system/InstVstPluginInfo.h"
#include "primitives/system/WindowUtilities.h"

namespace
{

using Kind = platform::DialogControlKind;

// The fields the two records share: the 32-bit record's, with the 64-bit record's own
// target fields kept.
void CopySharedFields(const CExportExeSettings& from, CExportExeSettings& to)
{
    // Starts from a full copy and puts the target's own four fields back, so a field added to the
    // record is shared unless it is also kept here.
    CExportExeSettings shared = from;
    shared.m_iconPath = to.m_iconPath;
    shared.m_folder = to.m_folder;
    shared.m_export = to.m_export;
    shared.m_launchOnCompletion = to.m_launchOnCompletion;
    to = shared;
}

} // namespace

// Builds the controls first and then chooses the starting values. Later sources win: preferences,
// then label, then plug-in info; settings stored for the module replace them all and end the
// search.
CExportExecutableDlg::CExportExecutableDlg(CInstCustom* module, platform::WindowHandle parent)
    : platform::Dialog(kTemplateId, "Export as Program", 520, 420), m_module(module),
      m_parent(parent)
{
    using platform::ControlRect;
    // The section headings: the program, each architecture, then the window, start and file
    // options.
    const struct
    {
        const char* text;
        platform::WindowRect rect;
    } headings[6] = {
        {"Program", ControlRect(12, 8, 496, 16)},  {"32-bit", ControlRect(12, 56, 230, 16)},
        {"64-bit", ControlRect(262, 56, 230, 16)}, {"Window", ControlRect(12, 184, 230, 16)},
        {"Start", ControlRect(262, 184, 230, 16)}, {"Files", ControlRect(12, 292, 496, 16)}};
    // The headings take ids 8701 to 8706, directly below kEnabled32 at 8707, so a seventh heading
    // would collide with it.
    for (uint32_t i = 0; i < 6; ++i)
        AddControl({8701 + i, Kind::Static, headings[i].text, headings[i].rect});
    AddControl({kName, Kind::Edit, "", ControlRect(100, 28, 300, 20)});
    for (int arch = 0; arch < 2; ++arch)
    {
        // The two architecture columns start at x = 12 and x = 262.
        const int32_t x = 12 + arch * 250;
        const bool is64 = arch == 1;
        AddControl({is64 ? kEnabled64 : kEnabled32, Kind::CheckBox, "Export",
                    ControlRect(x, 76, 230, 16)});
        AddControl({is64 ? kFolder64 : kFolder32, Kind::Edit, "", ControlRect(x, 96, 190, 20)});
        AddControl({is64 ? kChooseFolder64 : kChooseFolder32, Kind::Button, "...",
                    ControlRect(x + 196, 96, 34, 20)});
        platform::DialogControl& preview =
            AddControl({is64 ? kIconPreview64 : kIconPreview32, Kind::Static, "",
                        ControlRect(x, 122, 32, 32)});
        preview.style = platform::kSsIcon;
        AddControl({is64 ? kChooseIcon64 : kChooseIcon32, Kind::Button, "Icon...",
                    ControlRect(x + 40, 122, 80, 20)});
        AddControl({is64 ? kDefaultIcon64 : kDefaultIcon32, Kind::Button, "Default",
                    ControlRect(x + 124, 122, 80, 20)});
        AddControl({is64 ? kLaunch64 : kLaunch32, Kind::CheckBox, "Launch on completion",
                    ControlRect(x, 160, 230, 16)});
    }
    // The options in their sections, one below the other.
    const struct
    {
        uint32_t id;
        const char* text;
        int32_t x;
        int32_t y;
    } options[] = {{kFullScreen, "Start full screen", 12, 204},
                   {kDeviceMenu, "Show MIDI and audio devices menu", 12, 224},
                   {kContextMenu, "Show the right-click menu", 12, 244},
                   {kEscapeQuits, "ESC quits", 12, 264},
                   {kDefaultAudio, "Start the default audio on launch", 262, 204},
                   {kLoadingScreen, "Show the loading screen", 262, 224},
                   {kPack, "Compress the program", 12, 312},
                   {kEmbedDlls, "Embed all SDK module files", 12, 332},
                   {kScriptOn, "Carry the script libraries", 12, 352},
                   {kWaveTableCache, "Create wave-table cache files", 12, 372}};
    for (const auto& option : options)
        AddControl(
            {option.id, Kind::CheckBox, option.text, ControlRect(option.x, option.y, 200, 16)});
    platform::DialogControl& mode =
        AddControl({kScriptMode, Kind::DropList, "", ControlRect(220, 350, 180, 20)});
    // The order matters: the list index is the mode number that ExchangeScriptLibraries stores in
    // the low bits.
    mode.items = {kScriptLibraryModes[0], kScriptLibraryModes[1]};
    AddControl({uint32_t(platform::kIdOk), Kind::Button, "Export", ControlRect(340, 386, 80, 24)});
    AddControl(
        {uint32_t(platform::kIdCancel), Kind::Button, "Cancel", ControlRect(428, 386, 80, 24)});
    // Attaches the header objects to the headings by id, so this loop must use the same ids as the
    // one that added them.
    for (uint32_t i = 0; i < 6; ++i)
        m_headers[i].SubclassDlgItem(8701 + i, *this);

    CPreferences& preferences = GetPreferences();
    m_settings32 = preferences.m_exeSettings32;
    m_settings64 = preferences.m_exeSettings64;
    CSynth* synth = module != nullptr ? module->GetSynth() : nullptr;
    // Without a module or an engine the preferences are the starting values; past this point
    // module is known not to be null.
    if (synth == nullptr)
        return;
    if (ModuleExeExportSettings* stored = synth->FindModuleExportSettings(module))
    {
        m_settings32 = stored->first;
        m_settings64 = stored->second;
        // Stored settings are taken whole, so a later change of the label or plug-in info does not
        // alter them.
        return;
    }
    if (!module->GetLabel().empty())
        m_settings32.m_name = m_settings64.m_name = module->GetLabel();
    if (CInstVstPluginInfo* info = FindPluginInfo(module))
    {
        const std::string name = info->GetInput1Text();
        // An empty text keeps the value found so far, here the label or the name from the
        // preferences.
        if (!name.empty())
            m_settings32.m_name = m_settings64.m_name = name;
        const std::string folder = info->GetInput11Text();
        if (!folder.empty())
            m_settings32.m_folder = m_settings64.m_folder = folder;
    }
}

// ShowIcon settles the icon paths and previews, UpdateData fills the controls, and the enable
// rules come last because they read the controls and not the records.
bool CExportExecutableDlg::OnInitDialog()
{
    ShowIcon(false, m_settings32.m_iconPath);
    ShowIcon(true, m_settings64.m_iconPath);
    UpdateData(false);
    ApplyEnableRules();
    return true;
}

// The shared options are bound to the 32-bit record alone. The 64-bit record has its own folder,
// export and launch controls here; its icon path is set by ShowIcon, since no control holds it.
void CExportExecutableDlg::DoDataExchange(platform::DataExchange& exchange)
{
    exchange.Text(kName, m_settings32.m_name);
    exchange.Text(kFolder32, m_settings32.m_folder);
    exchange.Text(kFolder64, m_settings64.m_folder);
    DDX_CheckBool(exchange, kEnabled32, m_settings32.m_export);
    DDX_CheckBool(exchange, kEnabled64, m_settings64.m_export);
    DDX_CheckBool(exchange, kLaunch32, m_settings32.m_launchOnCompletion);
    DDX_CheckBool(exchange, kLaunch64, m_settings64.m_launchOnCompletion);
    DDX_CheckBool(exchange, kFullScreen, m_settings32.m_startFullScreen);
    DDX_CheckBool(exchange, kDeviceMenu, m_settings32.m_showDevicesMenu);
    DDX_CheckBool(exchange, kContextMenu, m_settings32.m_showRightClickMenu);
    DDX_CheckBool(exchange, kDefaultAudio, m_settings32.m_startDefaultAudio);
    DDX_CheckBool(exchange, kEscapeQuits, m_settings32.m_escQuits);
    DDX_CheckBool(exchange, kLoadingScreen, m_settings32.m_showLoadingScreen);
    DDX_CheckBool(exchange, kPack, m_settings32.m_compressWithUpx);
    DDX_CheckBool(exchange, kEmbedDlls, m_settings32.m_embedAllDlls);
    ExchangeScriptLibraries(exchange, kScriptOn, kScriptMode, m_settings32.m_embedRubyLibs);
    DDX_CheckBool(exchange, kWaveTableCache, m_settings32.m_createWaveTableFiles);
    // Runs when loading as well as when saving, so the 64-bit record follows the 32-bit one from
    // the first exchange on.
    CopySharedFields(m_settings32, m_settings64);
}

// Works from what the controls show, so call it after UpdateData(false) whenever a record was
// changed in code.
void CExportExecutableDlg::ApplyEnableRules()
{
    const bool on32 = GetCheck(kEnabled32) != 0;
    const bool on64 = GetCheck(kEnabled64) != 0;
    for (uint32_t id : {kFolder32, kChooseFolder32, kChooseIcon32, kDefaultIcon32, kLaunch32})
        EnableControl(id, on32);
    for (uint32_t id : {kFolder64, kChooseFolder64, kChooseIcon64, kDefaultIcon64, kLaunch64})
        EnableControl(id, on64);
    const bool hasName = !GetText(kName).empty();
    // An unticked architecture counts as complete. With both ticked and only the 32-bit folder
    // filled in, complete64 is false and Export is disabled; unticking 64-bit enables it again.
    const bool complete32 = !on32 || (hasName && !GetText(kFolder32).empty());
    const bool complete64 = !on64 || (hasName && !GetText(kFolder64).empty());
    EnableControl(uint32_t(platform::kIdOk), (on32 || on64) && complete32 && complete64);
}

// Takes the path by value because an empty one is replaced by the application's icon file. The
// record then holds the path of the icon that was tried last.
void CExportExecutableDlg::ShowIcon(bool is64Bit, std::string path)
{
    CExportExeSettings& settings = is64Bit ? m_settings64 : m_settings32;
    std::unique_ptr<platform::Bitmap>& icon = is64Bit ? m_icon64 : m_icon32;
    if (path.empty())
        path = GetIconFilePath();
    settings.m_iconPath = path;
    // The preview lets go of the icon shown before, which is then destroyed.
    std::unique_ptr<platform::Bitmap> shown = platform::LoadFirstIcon(NativePath(path));
    // A file that yields no icon falls back to the application's icon, and the record is corrected
    // to match. Should that fail as well, the preview gets null.
    if (shown == nullptr)
    {
        settings.m_iconPath = GetIconFilePath();
        shown = platform::LoadFirstIcon(NativePath(settings.m_iconPath));
    }
    SetImage(is64Bit ? kIconPreview64 : kIconPreview32, shown.get());
    // The move passes on ownership without moving the bitmap, so the pointer given to the preview
    // stays valid.
    icon = std::move(shown);
}

// Cancelling, or naming a file that does not exist, leaves the current icon in place. No
// UpdateData is needed, as the icon path has no control in the exchange.
void CExportExecutableDlg::ChooseIcon(bool is64Bit)
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = "Select an icon for your application";
    request.filter = "Icon Files (*.ico)|*.ico||";
    request.defaultExtension = "ico";
    request.fileName = "myicon.ico";
    request.flags =
        platform::kOfnHideReadOnly | platform::kOfnOverwritePrompt | platform::kOfnEnableSizing;
    request.owner = m_parent;
    const platform::FileDialogResult result = platform::ShowFileDialog(request);
    if (result.confirmed && FileExists(result.path))
        ShowIcon(is64Bit, result.path);
}

void CExportExecutableDlg::ChooseFolder(bool is64Bit)
{
    // Saves what the user has typed first; otherwise the UpdateData(false) below would overwrite
    // it with the old record values.
    UpdateData(true);
    std::string& folder = is64Bit ? m_settings64.m_folder : m_settings32.m_folder;
    // The result can be ignored: on cancel the folder is unchanged and the reload below shows it
    // again.
    BrowseForFolder(m_parent, folder);
    UpdateData(false);
}

// Trims the record and shows the result, so "/out/" in the edit control becomes "/out". The
// controls are saved first for the same reason as in ChooseFolder.
void CExportExecutableDlg::TrimFolder(bool is64Bit)
{
    UpdateData(true);
    RemoveTrailingBackslash(is64Bit ? m_settings64.m_folder : m_settings32.m_folder);
    UpdateData(false);
}

void CExportExecutableDlg::OnCommand(uint32_t id, uint32_t code)
{
    // Trimming waits until the control loses the focus; done on each change, it would remove a
    // separator while the user is still typing the next folder name. This test must precede the
    // switch, which handles the same ids for other codes.
    if ((id == kFolder32 || id == kFolder64) && code == platform::kEnKillFocus)
    {
        TrimFolder(id == kFolder64);
        return;
    }
    switch (id)
    {
    case kName:
    case kFolder32:
    case kFolder64:
    case kEnabled32:
    case kEnabled64:
        // Keeps the records in step with the controls and then works out anew whether Export is
        // possible.
        UpdateData(true);
        ApplyEnableRules();
        break;
    case kChooseFolder32:
    case kChooseFolder64:
        ChooseFolder(id == kChooseFolder64);
        // The chosen folder may be the last thing that was lacking for Export.
        ApplyEnableRules();
        break;
    case kChooseIcon32:
    case kChooseIcon64:
        // Icons play no part in the enable rules, so these cases do not apply them.
        ChooseIcon(id == kChooseIcon64);
        break;
    case kDefaultIcon32:
    case kDefaultIcon64:
        // An empty path makes ShowIcon take the application's own icon.
        ShowIcon(id == kDefaultIcon64, {});
        break;
    default:
        break;
    }
}

// Covers a folder control that still has the focus and was not trimmed yet, then stores both
// records and closes the dialog.
void CExportExecutableDlg::OnOK()
{
    UpdateData(true);
    RemoveTrailingBackslash(m_settings32.m_folder);
    // The trimmed folder must reach its control before the next UpdateData(true), which would
    // otherwise read the untrimmed text back into the record. The 64-bit folder goes through the
    // same steps.
    UpdateData(false);
    UpdateData(true);
    RemoveTrailingBackslash(m_settings64.m_folder);
    UpdateData(false);
    UpdateData(true);
    CSynth* synth = m_module != nullptr ? m_module->GetSynth() : nullptr;
    // Both records are stored as one pair for the module, which the constructor finds when the
    // dialog opens for it again.
    if (synth != nullptr)
        synth->SetModuleExeExportSettings(m_module, {m_settings32, m_settings64});
    // The preferences are written even without an engine: ExportAsExecutable takes its records
    // from them, so this has to happen before the dialog ends.
    CPreferences& preferences = GetPreferences();
    preferences.m_exeSettings32 = m_settings32;
    preferences.m_exeSettings64 = m_settings64;
    EndDialog(platform::kIdOk);
}
