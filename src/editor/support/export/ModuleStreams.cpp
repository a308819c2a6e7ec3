// The module streams of an export: what the container entry "mod.vqx" holds for a program
// (its own leading record) and for a plug-in (the schematic header), then the image pool, the
// module in its export form and the paths to the preset manager and the delay compensation.

#include "editor/schematic/InstHandle.h"
#include "engine/CodeBuffer.h"
#include "engine/EngineSettings.h"
#include "engine/FileVersion.h"
#include "engine/ImagePool.h"
#include "engine/InstPresetManager.h"
#include "engine/InstVSTDelayCompensation.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"
#include "graph/SchematicHeader.h"
#include "media/sequencer/SequencerMediaStream.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "primitives/gui/InstBackgroundColor.h"

#include <vector>

namespace
{

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// The code architecture that code components store: 1 the 32-bit form, 2 the 64-bit one.
constexpr int kArchitecture32 = 1;
constexpr int kArchitecture64 = 2;

// The module is written in its export form: modules marked as not stored become empty slots,
// code components drop their source text and store code for the file's architecture. Both
// are undone on every path, a thrown archive error included.
class ExportForm
{
public:
    ExportForm(CSynth* synth, bool is64Bit)
        : m_synth(synth), m_architecture(platform::GetProcessState().saveTargetArchitecture.load())
    {
        if (m_synth != nullptr)
            m_synth->m_readingSchematic = true;
        platform::GetProcessState().saveTargetArchitecture =
            is64Bit ? kArchitecture64 : kArchitecture32;
    }
    ~ExportForm()
    {
        platform::GetProcessState().saveTargetArchitecture = m_architecture;
        if (m_synth != nullptr)
            m_synth->m_readingSchematic = false;
    }
    ExportForm(const ExportForm&) = delete;
    ExportForm& operator=(const ExportForm&) = delete;

private:
    CSynth* m_synth;
    int m_architecture;
};

int32_t CountModules(CInstCustom& module)
{
    CSchematicStatistics statistics;
    module.m_content->CountStatistics(statistics, false);
    return statistics.m_modules;
}

// The zoom of the module that holds the exported one.
float ParentZoom(CInstCustom& module)
{
    CInstCustom* parent = module.GetParent();
    return parent != nullptr ? parent->m_zoom : module.m_zoom;
}

// The front panel's size times the zoom; nothing for a module without a front panel.
platform::PointF PanelSize(CInstCustom& module, float zoom)
{
    CInstModuleGui* panel = module.FindPanelGui();
    if (panel == nullptr)
        return {0.0f, 0.0f};
    const platform::RectF& rect = panel->GetViewRect();
    return {rect.Width * zoom, rect.Height * zoom};
}

int32_t TriggerLimitMode(CSynth* synth)
{
    return synth != nullptr ? synth->m_settings->GetTriggerMode() : kDefaultTriggerLimitMode;
}

// The child-index path from the module to the component, as a count and the indexes; a
// count of 0 when there is no component or no path (one through a module left out of the
// export).
void WriteComponentPath(platform::Archive& archive, CInstCustom& module, CInst* component)
{
    std::vector<int32_t> path;
    if (component == nullptr || !CInstHandle(component).GetPathForSave(CInstHandle(&module), path))
        path.clear();
    archive << int32_t(path.size());
    for (int32_t index : path)
        archive << index;
}

// The header fields that VST 2 and VST 3 streams fill alike.
CSchematicHeader CommonHeader(CInstCustom& module, bool isVst3, bool is64Bit)
{
    CSchematicHeader header;
    header.m_formatVersion = uint16_t(GetCurrentFileVersion());
    header.m_reserved1 = isVst3;
    header.m_exportFlag = is64Bit;
    header.m_moduleCount = uint32_t(CountModules(module));
    uint32_t colour = kOpaqueWhite;
    header.m_backgroundColour = FindModuleBackgroundColour(&module, colour) ? colour : kOpaqueWhite;
    header.m_zoom = ParentZoom(module);
    header.m_codeBufferSize = GetCodeBufferSize();
    header.m_scriptTimeout = GetPreferences().m_rubyTimeout;
    header.m_triggerLimitMode = TriggerLimitMode(module.GetSynth());
    const platform::PointF size = PanelSize(module, header.m_zoom);
    header.m_panelWidth = size.X;
    header.m_panelHeight = size.Y;
    if (CInstPresetManager* manager = module.FindPresetManager())
    {
        header.m_programCount = uint16_t(manager->m_programCount);
        header.m_parameterCount = uint16_t(manager->GetParameterCount());
    }
    return header;
}

// The pool whose pictures the module's components name: its engine's, else the process's.
CImagePool& ImagePoolOf(CInstCustom& module)
{
    CSynth* synth = module.GetSynth();
    return synth != nullptr ? synth->m_imagePool : GetProcessImagePool();
}

// Rows after the leading part: the image pool, the sequencer's media (none in the export
// form), the module in its export form and the preset manager's path.
void WriteModuleBody(platform::Archive& archive, CInstCustom& module, bool is64Bit)
{
    CSynth* synth = module.GetSynth();
    if (synth != nullptr)
        synth->m_imagePool.Compact();
    ImagePoolOf(module).Save(archive);
    ExportForm form(synth, is64Bit);
    // Under the export form, as the tracks whose clips would name them: nothing.
    WriteSequencerMedia(archive, synth);
    module.SaveCommon(archive);
    WriteComponentPath(archive, module, module.FindPresetManager());
}

void SavePluginStream(platform::Archive& archive, CInstCustom& module,
                      const CSchematicHeader& header, bool is64Bit)
{
    WriteSchematicHeader(archive, header);
    WriteModuleBody(archive, module, is64Bit);
    {
        ExportForm form(module.GetSynth(), is64Bit);
        WriteComponentPath(archive, module,
                           module.FindComponentByType(kTypeIdVstDelayCompensation));
    }
    // The pictures that compacting took aside are not needed once the module is written.
    ImagePoolOf(module).ClearSecondaryList();
}

// Bits of the program's window options.
constexpr int32_t kOptionDeviceMenu = 1;
constexpr int32_t kOptionContextMenu = 2;
constexpr int32_t kOptionDefaultAudio = 4;
constexpr int32_t kOptionEscapeQuits = 8;
constexpr int32_t kOptionFullScreen = 16;
constexpr int32_t kOptionLoadingScreen = 32;
// The frame rate of the program's front panel, written as the stream's sixth value.
constexpr float kProgramPanelRate = 8.0f;

int32_t WindowOptions(const CExportExeSettings& settings)
{
    int32_t options = 0;
    options |= settings.m_showDevicesMenu ? kOptionDeviceMenu : 0;
    options |= settings.m_showRightClickMenu ? kOptionContextMenu : 0;
    options |= settings.m_startDefaultAudio ? kOptionDefaultAudio : 0;
    options |= settings.m_escQuits ? kOptionEscapeQuits : 0;
    options |= settings.m_startFullScreen ? kOptionFullScreen : 0;
    options |= settings.m_showLoadingScreen ? kOptionLoadingScreen : 0;
    return options;
}

} // namespace

void CInstCustom::SaveExecutableStream(platform::Archive& archive,
                                       const CExportExeSettings& settings, bool is64Bit)
{
    const float zoom = ParentZoom(*this);
    const platform::PointF size = PanelSize(*this, zoom);
    archive << settings.m_name << size.X << size.Y << WindowOptions(settings) << zoom
            << kProgramPanelRate << CountModules(*this)
            << uint8_t(settings.m_createWaveTableFiles ? 0 : 1) << GetCodeBufferSize()
            << GetPreferences().m_rubyTimeout << TriggerLimitMode(GetSynth());
    WriteModuleBody(archive, *this, is64Bit);
    ImagePoolOf(*this).ClearSecondaryList();
    uint32_t colour = kOpaqueWhite;
    FindModuleBackgroundColour(this, colour);
    archive << uint8_t(colour >> 16) << uint8_t(colour >> 8) << uint8_t(colour);
}

void CInstCustom::SaveVst2Stream(platform::Archive& archive, const CExportVstSettings& settings,
                                 bool is64Bit)
{
    CSchematicHeader header = CommonHeader(*this, false, is64Bit);
    header.m_waveTableCache = settings.m_createWaveTableFiles;
    header.m_exportOption = false;
    header.m_uniqueId = settings.m_pluginId;
    header.m_isSynth = uint8_t(settings.m_exportType);
    header.m_effectName = settings.m_pluginName;
    header.m_vendor = settings.m_vendorName;
    header.m_vendorVersion = uint32_t(settings.m_pluginVersion);
    SavePluginStream(archive, *this, header, is64Bit);
}

void CInstCustom::SaveVst3Stream(platform::Archive& archive, const CExportVst3Settings& settings,
                                 bool is64Bit)
{
    CSchematicHeader header = CommonHeader(*this, true, is64Bit);
    header.m_waveTableCache = settings.m_createWaveTableFiles;
    header.m_exportOption = settings.m_hostEditorResizing;
    header.m_isSynth = uint8_t(settings.m_exportType);
    header.m_effectName = settings.m_pluginName;
    header.m_vendor = settings.m_vendorName;
    header.m_text3 = settings.m_email;
    header.m_text4 = settings.m_url;
    header.m_vendorVersion = uint32_t(settings.m_pluginVersion);
    header.m_classId = settings.m_classId;
    SavePluginStream(archive, *this, header, is64Bit);
}
