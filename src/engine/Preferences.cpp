/*
 * Loads and saves the user's settings, export settings included, as named values under one
 * registry key. Tables pair value names with pointers to members, so defaults, reading and writing
 * are loops over the same rows. The first GetPreferences call builds the shared object: its
 * constructor applies the table defaults, then LoadFromRegistry reads the stored values over them,
 * and SaveToRegistry writes them back under the same names. Each kind of export has a 32-bit and a
 * 64-bit record, which share the fields without a 64-bit name. In an exported run mode neither
 * loading nor saving opens the key.
 */
#include "engine/Preferences.h"

#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "engine/RegistryKey.h"
#include "platform/ProcessState.h"

#include <variant>

namespace
{

// Goes into the default names and vendors of the export records; a name that is already stored
// takes precedence when the preferences load.
constexpr const char* kProductName = "Velmorant";
// The characters an exported file's name loses.
constexpr const char* kFileNameCharacters = "\\/:*?\"<>|";

// Name and suffix are taken by value, so stripping them leaves the caller's settings alone; the
// folder keeps its slashes. Folder "/home/user/.vst", name "Bass/Lead", suffix " (64)" and
// extension ".so" give "/home/user/.vst/BassLead (64).so".
std::string ExportFileName(const std::string& folder, std::string name, std::string suffix,
                           const char* extension)
{
    RemoveCharacters(name, kFileNameCharacters);
    RemoveCharacters(suffix, kFileNameCharacters);
    if (name.empty())
        name = "noname";
    return folder + "/" + name + suffix + extension;
}

// Plug-ins go where Linux hosts look for them: ~/.vst and ~/.vst3.
std::string PluginsFolder(const char* folderName)
{
    return GetShellFolder(0x28) + "/" + folderName;
}

// The values stored one by one, with their defaults.
struct BoolPreference
{
    // The registry value's name. The tables and the export records share one key, so a name must
    // not occur twice among them.
    const char* name;
    // A pointer to member rather than an address: a row works on whichever CPreferences object it
    // is applied to, including the temporary one in ResetPreferences.
    bool CPreferences::*field;
    bool defaultValue;
};
// Separate from BoolPreference because the pointer to member fixes the field's type, and each type
// is read and written by different key calls.
struct IntPreference
{
    const char* name;
    int32_t CPreferences::*field;
    int32_t defaultValue;
};
struct FloatPreference
{
    const char* name;
    float CPreferences::*field;
    float defaultValue;
};
// The default is a C string, so the table holds no std::string that would have to be constructed
// at startup.
struct StringPreference
{
    const char* name;
    std::string CPreferences::*field;
    const char* defaultValue;
};

using P = CPreferences;

// One row is enough to give a field its default, its loading and its saving. The name is what
// finds the stored value again: after a renaming, the value saved under the old name is no longer
// read and the default returns.
const BoolPreference kBoolPreferences[] = {
    {"Show Statusbar", &P::m_showStatusbar, true},
    {"Show Toolbox", &P::m_showToolbox, true},
    {"Show Navigator", &P::m_showNavigator, true},
    {"Show Sequencer", &P::m_showSequencer, false},
    {"Show Tag Bar", &P::m_showTagBar, true},
    {"Show Filter Pane", &P::m_showFilterPane, true},
    {"Show Experimental Components", &P::m_showExperimentalComponents, false},
    {"Show DMX in Toolbox", &P::m_showDmxInToolbox, false},
    {"Show Quillbox in Toolbox", &P::m_showQuillboxInToolbox, false},
    {"Show iRacing in Toolbox", &P::m_showIRacingInToolbox, false},
    {"Show LabJack in Toolbox", &P::m_showLabJackInToolbox, false},
    {"Show Measurement Computing in Toolbox", &P::m_showMeasurementComputingInToolbox, false},
    {"Show Netvox in Toolbox", &P::m_showNetvoxInToolbox, false},
    {"Show OWL in Toolbox", &P::m_showOwlInToolbox, false},
    {"Show Phidgets in Toolbox", &P::m_showPhidgetsInToolbox, false},
    {"Show Wii in Toolbox", &P::m_showWiiInToolbox, false},
    {"Show XBox in Toolbox", &P::m_showXBoxInToolbox, false},
    {"Show Ximea in Toolbox", &P::m_showXimeaInToolbox, false},
    {"Right-click Out of Module", &P::m_rightClickOutOfModule, false},
    {"Enable Auto Recovery", &P::m_enableAutoRecovery, false},
    {"Enable Auto Link", &P::m_enableAutoLink, true},
    {"Auto Complete", &P::m_autoComplete, true},
    {"Show Measurements in Pixels", &P::m_showMeasurementsInPixels, true},
    {"Compile as you type", &P::m_compileAsYouType, false},
    {"Animate modules", &P::m_animateModules, true},
    {"Auto close properties", &P::m_autoCloseProperties, true},
    {"Links on top", &P::m_linksOnTop, false},
    {"File Compression", &P::m_fileCompression, true},
    {"Warn Overwrites", &P::m_warnOverwrites, true},
    {"Display exact floats", &P::m_displayExactFloats, false},
    {"Check for updates", &P::m_checkForUpdates, true},
    {"Log actions for debugging", &P::m_logActionsForDebugging, false},
    {"Save Positions as Bytes for conversion to V1", &P::m_savePositionsAsBytes, false},
    {"ADV Ruby Interpreter On", &P::m_rubyInterpreterOn, true},
    {"ADV Allow Start Audio", &P::m_allowStartAudio, true},
    {"ADV Force On All Ruby Components", &P::m_forceOnAllRubyComponents, false},
    {"ADV Force Off All Ruby Components", &P::m_forceOffAllRubyComponents, false},
    {"Allow Save IO When Ruby Component Is Off", &P::m_allowSaveIoWhenRubyOff, true},
    {"Toolbox Dynamic Scrolling", &P::m_toolboxDynamicScrolling, true},
    {"Toolbox Auto Cancel Filters", &P::m_toolboxAutoCancelFilters, false},
    {"Exported VST3 last", &P::m_exportedVst3Last, false},
};

// A new int32_t field belongs here and not in the constructor: a field without a row is neither
// loaded nor saved by the loops below.
const IntPreference kIntPreferences[] = {
    {"Toolbox Size", &P::m_toolboxSize, 400},
    {"Navigator Size", &P::m_navigatorSize, 200},
    {"Sequencer Size", &P::m_sequencerSize, 200},
    {"Startup Option", &P::m_startupOption, 0},
    {"Trigger Limit", &P::m_triggerLimit, 1000},
    {"Recovery Save Frequency", &P::m_recoverySaveFrequency, 30},
    {"Complete Delay", &P::m_completeDelay, 350},
    {"Auto Link Proximity", &P::m_autoLinkProximity, 8},
    {"Output Device", &P::m_outputDevice, 0},
    {"Navigator Updates", &P::m_navigatorUpdates, 2},
    {"Pgup Out of Module", &P::m_pgupOutOfModule, 0},
    {"MRU List Size", &P::m_mruListSize, 8},
    {"Module animation speed", &P::m_moduleAnimationSpeed, 3},
    {"Recovery Count", &P::m_recoveryCount, 0},
    {"Last update checked", &P::m_lastUpdateChecked, 0},
    {"Last max code size", &P::m_lastMaxCodeSize, 500000},
    {"Recent Toolbox Items Size", &P::m_recentToolboxItemsSize, 20},
    {"Ruby timeout", &P::m_rubyTimeout, 8000},
    {"Hide DLL Warning", &P::m_hideDllWarning, 0},
    {"Multi-Line Editor Tab Indent", &P::m_multiLineEditorTabIndent, 4},
};

// Stored as doubles and narrowed again on loading. Every float has an exact double form, so even
// 0.7f, which is not exactly 0.7, comes back as the same float.
const FloatPreference kFloatPreferences[] = {
    {"Toolbox Scale", &P::m_toolboxScale, 4.75f},
    {"Default Zoom", &P::m_defaultZoom, 8.0f},
    {"Link Curvature", &P::m_linkCurvature, 0.5f},
    {"Toolbox Scroll Braking", &P::m_toolboxScrollBraking, 0.7f},
    {"Toolbox Scroll Sensitivity", &P::m_toolboxScrollSensitivity, 1.0f},
};

const StringPreference kStringPreferences[] = {
    {"Filter Types", &P::m_filterTypes, "1111111111111110100100100100100000"},
    {"Quillbox", &P::m_quillbox, ""},
    {"Last Schematic Folder", &P::m_lastSchematicFolder, ""},
    {"Last Snippet Folder", &P::m_lastSnippetFolder, ""},
};

// A field of an export record: its value name for the 32-bit record and, for the fields
// the 64-bit record keeps apart, for the 64-bit one. The 64-bit record copies the others.
template <typename Record> struct RecordField
{
    // The value name for the 32-bit record, and the only name of a field that both records share.
    const char* name;
    // Null marks a shared field: it is stored once, from the 32-bit record, and copied into the
    // 64-bit one on loading.
    const char* name64;
    // The alternative held here selects the stored form in ReadField and WriteField. Their last
    // branch takes whatever is not bool, int32_t or std::string as a GUID, so a further type needs
    // a branch of its own in both.
    std::variant<bool Record::*, int32_t Record::*, std::string Record::*, platform::Guid Record::*>
        member;
};

using Exe = CExportExeSettings;
using Vst = CExportVstSettings;
using Vst3 = CExportVst3Settings;

// Four fields are kept apart for 64 bits: icon path, folder, the export switch and launching on
// completion. To split another one, give it a second name; its 64-bit value is then no longer
// copied from the 32-bit record.
const RecordField<Exe> kExeFields[] = {
    {"Last Exe Name", nullptr, &Exe::m_name},
    {"Icon Path", "Icon Path (64)", &Exe::m_iconPath},
    {"Exe Folder", "Exe Folder (64)", &Exe::m_folder},
    {"Export Exe", "Export Exe (64)", &Exe::m_export},
    {"Launch Exe on Completion", "Launch Exe on Completion (64)", &Exe::m_launchOnCompletion},
    {"Start exe full screen", nullptr, &Exe::m_startFullScreen},
    {"Show MIDI and Audio devices menu", nullptr, &Exe::m_showDevicesMenu},
    {"Show the right click menu", nullptr, &Exe::m_showRightClickMenu},
    {"Start the default audio on launch", nullptr, &Exe::m_startDefaultAudio},
    {"Allow ESC key to quit exported exe", nullptr, &Exe::m_escQuits},
    {"Show Exe loading screen", nullptr, &Exe::m_showLoadingScreen},
    {"Apply UPX Compression to Exes", nullptr, &Exe::m_compressWithUpx},
    {"EXE Embed all Dlls", nullptr, &Exe::m_embedAllDlls},
    {"EXE Embed Ruby Libs", nullptr, &Exe::m_embedRubyLibs},
    {"EXE Create wavetable dat files", nullptr, &Exe::m_createWaveTableFiles},
};

// Folder, export switch and host launch are kept apart for 64 bits. The two switches and the
// folder can therefore differ between the records, while name, vendor, id and version cannot after
// a load.
const RecordField<Vst> kVstFields[] = {
    {"VST Export Type", nullptr, &Vst::m_exportType},
    {"Last Plugin Name", nullptr, &Vst::m_pluginName},
    {"Last Vendor Name", nullptr, &Vst::m_vendorName},
    {"Plugins Folder", "Plugins Folder (64)", &Vst::m_pluginsFolder},
    {"Last Plugins ID", nullptr, &Vst::m_pluginId},
    {"Last Plugin Version", nullptr, &Vst::m_pluginVersion},
    {"Export VST", "Export VST (64)", &Vst::m_export},
    {"VST Embed all Dlls", nullptr, &Vst::m_embedAllDlls},
    {"VST Embed Ruby Libs", nullptr, &Vst::m_embedRubyLibs},
    {"VST Create wavetable dat files", nullptr, &Vst::m_createWaveTableFiles},
    {"Launch VST Host on Completion", "Launch VST Host on Completion (64)",
     &Vst::m_launchHostOnCompletion},
};

// These names carry "VST3" because the rows share the key with those of kVstFields: "Last Plugin
// Name" and "Last VST3 Plugin Name" are two separate values.
const RecordField<Vst3> kVst3Fields[] = {
    {"VST3 Export Type", nullptr, &Vst3::m_exportType},
    {"Last VST3 Plugin Name", nullptr, &Vst3::m_pluginName},
    {"Last VST3 Vendor Name", nullptr, &Vst3::m_vendorName},
    {"Last VST3 Email", nullptr, &Vst3::m_email},
    {"Last VST3 URL", nullptr, &Vst3::m_url},
    {"VST3 Plugins Folder", "VST3 Plugins Folder (64)", &Vst3::m_pluginsFolder},
    {"Last VST3 GUID", nullptr, &Vst3::m_classId},
    {"Last VST3 Plugin Version", nullptr, &Vst3::m_pluginVersion},
    {"Export VST3", "Export VST3 (64)", &Vst3::m_export},
    {"VST3 Embed all Dlls", nullptr, &Vst3::m_embedAllDlls},
    {"VST3 Embed Ruby Libs", nullptr, &Vst3::m_embedRubyLibs},
    {"VST3 Host editor resizing", nullptr, &Vst3::m_hostEditorResizing},
    {"VST3 Create wavetable dat files", nullptr, &Vst3::m_createWaveTableFiles},
    {"Launch VST3 Host on Completion", "Launch VST3 Host on Completion (64)",
     &Vst3::m_launchHostOnCompletion},
};

// Yes/no values are true only when the stored number is exactly 1.
bool ReadBool(CRegistryKey& key, const char* name, bool current)
{
    // A stored 2 or -1 therefore reads as false, although it is not zero.
    return key.ReadInt(name, current ? 1 : 0) == 1;
}

// The name is a parameter of its own, since LoadRecords calls this with either of the field's two
// names.
template <typename Record>
void ReadField(CRegistryKey& key, const char* name, Record& record,
               const RecordField<Record>& field)
{
    // The visitor is instantiated for each member type the variant can hold, and the one that
    // matches the row runs.
    std::visit(
        [&](auto member)
        {
            // A reference into the record: the branches below both pass the present value along
            // and overwrite it in place.
            auto& value = record.*member;
            using T = std::decay_t<decltype(value)>;
            // The branches must be chosen at compile time, because they would not all compile for
            // each type: a string read cannot be assigned to a bool, for instance. A GUID travels
            // as text, so its present value is turned into a string for the read and the result is
            // parsed back.
            if constexpr (std::is_same_v<T, bool>)
                value = ReadBool(key, name, value);
            else if constexpr (std::is_same_v<T, int32_t>)
                value = key.ReadDword(name, value);
            else if constexpr (std::is_same_v<T, std::string>)
                value = key.ReadString(name, value);
            else
                StringToGuid(key.ReadString(name, GuidToString(value)), value);
        },
        field.member);
}

// The counterpart of ReadField. The two must agree on the form of each type, or a saved value will
// not load again.
template <typename Record>
void WriteField(CRegistryKey& key, const char* name, const Record& record,
                const RecordField<Record>& field)
{
    std::visit(
        [&](auto member)
        {
            const auto& value = record.*member;
            using T = std::decay_t<decltype(value)>;
            // A bool is written as exactly 1 or 0, because ReadBool accepts nothing but 1 as true.
            if constexpr (std::is_same_v<T, bool>)
                key.WriteBinaryInt(name, value ? 1 : 0);
            else if constexpr (std::is_same_v<T, int32_t>)
                key.WriteBinaryInt(name, value);
            else if constexpr (std::is_same_v<T, std::string>)
                key.WriteString(name, value);
            else
                key.WriteString(name, GuidToString(value));
        },
        field.member);
}

// Taking the array by reference lets N be deduced, so a table can grow without a count to
// maintain. Afterwards the shared fields of record64 equal those of record32, whatever they held
// before: "Last Plugin Name" ends up in both, while "Plugins Folder (64)" reaches only the 64-bit
// record.
template <typename Record, size_t N>
void LoadRecords(CRegistryKey& key, const RecordField<Record> (&fields)[N], Record& record32,
                 Record& record64)
{
    for (const RecordField<Record>& field : fields)
    {
        ReadField(key, field.name, record32, field);
        if (field.name64)
            ReadField(key, field.name64, record64, field);
    }
    // The 64-bit record shares every field that it does not store itself.
    for (const RecordField<Record>& field : fields)
        if (!field.name64)
            std::visit([&](auto member) { record64.*member = record32.*member; }, field.member);
}

// Shared fields are saved from record32 alone. A change to one of them must be made there: made
// only in record64 it is not written, and the next load replaces it.
template <typename Record, size_t N>
void SaveRecords(CRegistryKey& key, const RecordField<Record> (&fields)[N], const Record& record32,
                 const Record& record64)
{
    for (const RecordField<Record>& field : fields)
    {
        WriteField(key, field.name, record32, field);
        if (field.name64)
            WriteField(key, field.name64, record64, field);
    }
}

} // namespace

// The bit width affects only m_export, which starts out true for the 32-bit record and false for
// the 64-bit one. The documents folder is looked up only in run mode 0; in other modes the folder
// starts empty.
CExportExeSettings::CExportExeSettings(bool is64Bit)
    : m_name(std::string(kProductName) + " Application"), m_iconPath(GetIconFilePath()),
      m_folder(GetRunMode() == 0 ? GetDocumentsFolder() : std::string()), m_export(!is64Bit)
{
}

// Joins the unstripped m_name: the cleaning is done on a copy, so m_name keeps the characters the
// user typed.
std::string CExportExeSettings::GetExportFileName(const std::string& suffix) const
{
    return ExportFileName(m_folder, m_name, suffix, ".exe");
}

// As with the exe record, only the export switch depends on the bit width; both records start with
// the same plug-in folder.
CExportVstSettings::CExportVstSettings(bool is64Bit)
    : m_pluginName(std::string(kProductName) + " VST"), m_vendorName(kProductName),
      m_pluginsFolder(PluginsFolder(".vst")), m_export(!is64Bit)
{
}

// The suffix goes between name and extension, so one name can yield several files in the same
// folder: "Pad" with the suffix "_x" becomes "Pad_x.so".
std::string CExportVstSettings::GetExportFileName(const std::string& suffix) const
{
    return ExportFileName(m_pluginsFolder, m_pluginName, suffix, ".so");
}

// Name and vendor start the same as for the VST record but are stored under their own names, so
// the two can diverge later.
CExportVst3Settings::CExportVst3Settings(bool is64Bit)
    : m_pluginName(std::string(kProductName) + " VST"), m_vendorName(kProductName),
      m_email("info@example.com"), m_url("https://www.example.com"),
      m_pluginsFolder(PluginsFolder(".vst3")), m_export(!is64Bit)
{
}

std::string CExportVst3Settings::GetExportFileName(const std::string& suffix) const
{
    return ExportFileName(m_pluginsFolder, m_pluginName, suffix, ".vst3");
}

// The defaults must come before the load, since each read passes along the field's present value.
// They also remain in force when LoadFromRegistry returns early.
CPreferences::CPreferences()
{
    for (const BoolPreference& row : kBoolPreferences)
        this->*row.field = row.defaultValue;
    for (const IntPreference& row : kIntPreferences)
        this->*row.field = row.defaultValue;
    for (const FloatPreference& row : kFloatPreferences)
        this->*row.field = row.defaultValue;
    for (const StringPreference& row : kStringPreferences)
        this->*row.field = row.defaultValue;
    LoadFromRegistry();
}

// Reads into the existing fields, so on an object in use it replaces unsaved changes to values
// that are stored.
void CPreferences::LoadFromRegistry()
{
    // An exported product runs on the defaults and does not pick up the settings of an editor
    // installed on the same machine.
    if (IsExportedRunMode())
        return;
    CRegistryKey key;
    // Without the key every field stays as it is, and m_windowPlacementValid is not updated
    // either.
    if (!key.SetKeyPath(GetPreferencesKeyPath(), false))
        return;
    LoadRecords(key, kExeFields, m_exeSettings32, m_exeSettings64);
    LoadRecords(key, kVstFields, m_vstSettings32, m_vstSettings64);
    LoadRecords(key, kVst3Fields, m_vst3Settings32, m_vst3Settings64);
    for (const BoolPreference& row : kBoolPreferences)
        this->*row.field = ReadBool(key, row.name, this->*row.field);
    for (const IntPreference& row : kIntPreferences)
        this->*row.field = key.ReadDword(row.name, this->*row.field);
    for (const FloatPreference& row : kFloatPreferences)
        this->*row.field = static_cast<float>(key.ReadDouble(row.name, this->*row.field));
    for (const StringPreference& row : kStringPreferences)
        this->*row.field = key.ReadString(row.name, this->*row.field);
    // Opens the key a second time on its own. The flag records whether the placement was read, so
    // it should be consulted before m_windowPlacement is used.
    m_windowPlacementValid = ReadWindowPosition(m_windowPlacement);
}

// Goes through the same tables as LoadFromRegistry, so a row cannot be saved without being loaded
// too. A failure to open the key is not reported to the caller.
void CPreferences::SaveToRegistry()
{
    // Keeps an exported product from overwriting the editor's settings.
    if (IsExportedRunMode())
        return;
    CRegistryKey key;
    if (!key.SetKeyPath(GetPreferencesKeyPath(), true))
        return;
    SaveRecords(key, kExeFields, m_exeSettings32, m_exeSettings64);
    SaveRecords(key, kVstFields, m_vstSettings32, m_vstSettings64);
    SaveRecords(key, kVst3Fields, m_vst3Settings32, m_vst3Settings64);
    // Again exactly 1 or 0, to match the test in ReadBool.
    for (const BoolPreference& row : kBoolPreferences)
        key.WriteBinaryInt(row.name, this->*row.field ? 1 : 0);
    for (const IntPreference& row : kIntPreferences)
        key.WriteBinaryInt(row.name, this->*row.field);
    for (const FloatPreference& row : kFloatPreferences)
        key.WriteBinaryDouble(row.name, this->*row.field);
    for (const StringPreference& row : kStringPreferences)
        key.WriteString(row.name, this->*row.field);
    // The length field serves as the sign that the placement was filled in. With any other length
    // nothing is written, and a position stored earlier survives.
    if (m_windowPlacement.length == sizeof(WindowPlacement))
        WriteWindowPosition(m_windowPlacement);
}

// The first call constructs the object and with it reads the registry; C++ makes other threads
// wait until that is done. Code reached from the constructor must not call this function, because
// it would re-enter the initialization of the static.
CPreferences& GetPreferences()
{
    // Never destroyed: threads still running at exit may read it.
    static CPreferences& preferences = *new CPreferences;
    return preferences;
}

// Reverts to what a newly started process would see, not to bare defaults: the temporary's
// constructor also loads the stored values. Unsaved changes are lost.
void ResetPreferences()
{
    // Assigns into the shared object instead of replacing it, so references obtained from
    // GetPreferences earlier stay valid and see the new values.
    GetPreferences() = CPreferences();
}

// The one place that names the key; loading, saving and the window position all go through it.
// Another path would leave the settings stored so far behind.
std::string GetPreferencesKeyPath()
{
    return "Software\\Sorvantique\\Velmorant";
}

// Usable without a CPreferences object. False means that the key could not be opened or the value
// could not be read.
bool ReadWindowPosition(WindowPlacement& placement)
{
    CRegistryKey key;
    if (!key.SetKeyPath(GetPreferencesKeyPath(), true))
        return false;
    // The struct is read as raw bytes, so its size and layout are part of the stored format. A
    // change to WindowPlacement affects positions that are already saved.
    return key.ReadBinary("Window Position", &placement, sizeof placement);
}

// Writes the raw bytes that ReadWindowPosition expects under the same value name. It does not
// check the length field; SaveToRegistry does that before calling.
void WriteWindowPosition(const WindowPlacement& placement)
{
    CRegistryKey key;
    // If the key cannot be opened, the position is silently not saved.
    if (key.SetKeyPath(GetPreferencesKeyPath(), true))
        key.WriteBinary("Window Position", &placement, sizeof placement);
}

// Indices count from 1: 1 gives "Fx|Analyzer" and 25 gives "Instrument|Synth|Sampler". Zero,
// negative numbers and anything above 25 give plain "Fx".
std::string GetVst3SubCategory(int index)
{
    // The position in this list is the index that callers pass, so new entries belong at the end;
    // one inserted earlier would shift the meaning of those after it.
    static const char* const kSubCategories[] = {"Fx|Analyzer",
                                                 "Fx|Delay",
                                                 "Fx|Distortion",
                                                 "Fx|Dynamics",
                                                 "Fx|EQ",
                                                 "Fx|Filter",
                                                 "Fx|Generator",
                                                 "Fx|Instrument",
                                                 "Fx|Instrument|External",
                                                 "Fx|Mastering",
                                                 "Fx|Modulation",
                                                 "Fx|Network",
                                                 "Fx|Pitch Shift",
                                                 "Fx|Restoration",
                                                 "Fx|Reverb",
                                                 "Fx|Spatial",
                                                 "Fx|Surround",
                                                 "Fx|Tools",
                                                 "Instrument",
                                                 "Instrument|Drum",
                                                 "Instrument|External",
                                                 "Instrument|Piano",
                                                 "Instrument|Sampler",
                                                 "Instrument|Synth",
                                                 "Instrument|Synth|Sampler"};
    constexpr int kCount = static_cast<int>(std::size(kSubCategories));
    // Both bounds are tested before the subtraction is used, so index - 1 stays between 0 and
    // kCount - 1.
    return index >= 1 && index <= kCount ? kSubCategories[index - 1] : "Fx";
}
