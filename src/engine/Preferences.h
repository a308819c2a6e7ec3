#pragma once
// The process-wide preferences of the editing environment, its export dialogs and some
// engine limits, kept in the registry store under "Software\Sorvantique\Velmorant". The
// exported run times and the plug-in (run modes 1 to 3) neither read nor write the store
// and run with the defaults. Other code reads the fields directly.

#include "platform/Guid.h"

#include <cstdint>
#include <string>

// Settings of the export as a stand-alone program.
struct CExportExeSettings
{
    explicit CExportExeSettings(bool is64Bit = false);
    // folder/name+suffix.exe; name and suffix lose \ / : * ? " < > |, and an empty name
    // becomes "noname".
    std::string GetExportFileName(const std::string& suffix) const;

    std::string m_name;
    std::string m_iconPath;
    std::string m_folder;
    bool m_export = true;
    bool m_launchOnCompletion = true;
    bool m_startFullScreen = false;
    bool m_showDevicesMenu = false;
    bool m_showRightClickMenu = false;
    bool m_startDefaultAudio = true;
    bool m_escQuits = true;
    bool m_showLoadingScreen = true;
    bool m_compressWithUpx = true;
    bool m_embedAllDlls = false;
    int32_t m_embedRubyLibs = 16;
    bool m_createWaveTableFiles = true;
};

// Settings of the export as a VST 2 plug-in.
struct CExportVstSettings
{
    explicit CExportVstSettings(bool is64Bit = false);
    // The same as the program's with the plug-ins folder, the plug-in name and ".so".
    std::string GetExportFileName(const std::string& suffix) const;

    int32_t m_exportType = 0;
    std::string m_pluginName;
    std::string m_vendorName;
    std::string m_pluginsFolder;
    std::string m_pluginId;
    int32_t m_pluginVersion = 1;
    bool m_export = true;
    bool m_embedAllDlls = false;
    int32_t m_embedRubyLibs = 16;
    bool m_createWaveTableFiles = true;
    bool m_launchHostOnCompletion = true;
};

// Settings of the export as a VST 3 plug-in.
struct CExportVst3Settings
{
    explicit CExportVst3Settings(bool is64Bit = false);
    // The same as the program's with the plug-ins folder, the plug-in name and ".vst3".
    std::string GetExportFileName(const std::string& suffix) const;

    int32_t m_exportType = 0;
    std::string m_pluginName;
    std::string m_vendorName;
    std::string m_email;
    std::string m_url;
    std::string m_pluginsFolder;
    platform::Guid m_classId;
    int32_t m_pluginVersion = 1;
    bool m_export = true;
    bool m_embedAllDlls = false;
    int32_t m_embedRubyLibs = 16;
    bool m_hostEditorResizing = false;
    bool m_createWaveTableFiles = true;
    bool m_launchHostOnCompletion = true;
};

// The application window's placement, stored as 44 bytes whose first field is the length.
struct WindowPlacement
{
    uint32_t length = 0;
    uint32_t flags = 0;
    uint32_t showCommand = 0;
    int32_t minPosition[2] = {};
    int32_t maxPosition[2] = {};
    int32_t normalPosition[4] = {}; // left, top, right, bottom
};
static_assert(sizeof(WindowPlacement) == 44);

class CPreferences
{
public:
    // Sets every default, then loads from the registry store.
    CPreferences();

    void LoadFromRegistry();
    void SaveToRegistry();

    CExportExeSettings m_exeSettings32{false};
    CExportExeSettings m_exeSettings64{true};
    CExportVstSettings m_vstSettings32{false};
    CExportVstSettings m_vstSettings64{true};
    CExportVst3Settings m_vst3Settings32{false};
    CExportVst3Settings m_vst3Settings64{true};

    // Values stored one by one under their names; defaults and names are in Preferences.cpp.
    bool m_showStatusbar{};
    bool m_showToolbox{};
    bool m_showNavigator{};
    bool m_showSequencer{};
    bool m_showTagBar{};
    bool m_showFilterPane{};
    bool m_showExperimentalComponents{};
    bool m_showDmxInToolbox{};
    bool m_showQuillboxInToolbox{};
    bool m_showIRacingInToolbox{};
    bool m_showLabJackInToolbox{};
    bool m_showMeasurementComputingInToolbox{};
    bool m_showNetvoxInToolbox{};
    bool m_showOwlInToolbox{};
    bool m_showPhidgetsInToolbox{};
    bool m_showWiiInToolbox{};
    bool m_showXBoxInToolbox{};
    bool m_showXimeaInToolbox{};
    bool m_rightClickOutOfModule{};
    bool m_enableAutoRecovery{};
    bool m_enableAutoLink{};
    bool m_autoComplete{};
    bool m_showMeasurementsInPixels{};
    bool m_compileAsYouType{};
    bool m_animateModules{};
    bool m_autoCloseProperties{};
    bool m_linksOnTop{};
    bool m_fileCompression{};
    bool m_warnOverwrites{};
    bool m_displayExactFloats{};
    bool m_checkForUpdates{};
    bool m_logActionsForDebugging{};
    bool m_savePositionsAsBytes{};
    bool m_rubyInterpreterOn{};
    bool m_allowStartAudio{};
    bool m_forceOnAllRubyComponents{};
    bool m_forceOffAllRubyComponents{};
    bool m_allowSaveIoWhenRubyOff{};
    bool m_toolboxDynamicScrolling{};
    bool m_toolboxAutoCancelFilters{};
    bool m_exportedVst3Last{};

    int32_t m_toolboxSize{};
    int32_t m_navigatorSize{};
    int32_t m_sequencerSize{};
    int32_t m_startupOption{};
    int32_t m_triggerLimit{};
    int32_t m_recoverySaveFrequency{};
    int32_t m_completeDelay{};
    int32_t m_autoLinkProximity{};
    int32_t m_outputDevice{};
    int32_t m_navigatorUpdates{};
    int32_t m_pgupOutOfModule{};
    int32_t m_mruListSize{};
    int32_t m_moduleAnimationSpeed{};
    int32_t m_recoveryCount{};
    int32_t m_lastUpdateChecked{};
    int32_t m_lastMaxCodeSize{};
    int32_t m_recentToolboxItemsSize{};
    int32_t m_rubyTimeout{};
    int32_t m_hideDllWarning{};
    int32_t m_multiLineEditorTabIndent{};

    float m_toolboxScale{};
    float m_defaultZoom{};
    float m_linkCurvature{};
    float m_toolboxScrollBraking{};
    float m_toolboxScrollSensitivity{};

    std::string m_filterTypes{};
    std::string m_quillbox;
    std::string m_lastSchematicFolder;
    std::string m_lastSnippetFolder;

    WindowPlacement m_windowPlacement;
    bool m_windowPlacementValid = false;

    // Set once the warning about an array of more than 6,000,000 elements was shown; never
    // stored.
    bool m_largeArrayWarningShown = false;
};

// The process-wide preferences, built on first use.
CPreferences& GetPreferences();
// Gives the process-wide preferences their defaults and loads them again; for tests.
void ResetPreferences();

// "Software\Sorvantique\Velmorant".
std::string GetPreferencesKeyPath();
// Read and write "Window Position" under the preferences key, which both create when missing.
bool ReadWindowPosition(WindowPlacement& placement);
void WriteWindowPosition(const WindowPlacement& placement);

// The VST 3 sub-category of the export dialog's index 1 to 25; "Fx" for any other.
std::string GetVst3SubCategory(int index);
