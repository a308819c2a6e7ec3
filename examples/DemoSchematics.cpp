#include "DemoSchematics.h"

#include "DemoSignals.h"
#include "SchematicBuilder.h"
#include "SynthPanel.h"
#include "SynthSchematic.h"

#include "dsp/InstStreamCode.h"
#include "engine/ContainerWriter.h"
#include "engine/InstPresetFloat.h"
#include "engine/InstPresetManager.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "graph/InstCustom.h"
#include "platform/Archive.h"
#include "primitives/gui/InstAllEdit.h"
#include "streams/primitives/InstStreamPitchToFreq.h"

#include <cstring>

namespace
{

constexpr const char* kDemoVendor = "Velmorant Examples";

// Type ids of the components the demos are made of.
constexpr int kMonoInputPin = 75;
constexpr int kMonoOutputPin = 9;
// The float preset's input that names its host parameter.
constexpr int kPresetNameInput = 2;

// The tone: "Pitch" as a note (four octaves up from 110 Hz), which a pitch-to-frequency stream
// turns into the frequency at the engine's sample rate (1.0 = half the rate); then a phase in
// turns advanced by half that frequency each sample, and a sine of it scaled by "Level" on
// both outputs.
const char* const kToneNoteCode = "streamin pitch; streamout note;\n"
                                  "note = 45 + 48*pitch;\n";
const char* const kToneCode =
    "streamin frequency; streamin level; streamout left; streamout right;\n"
    "float phase = 0;\n"
    "phase = phase + frequency*0.5;\n"
    "phase = phase - ((phase >= 1) & 1);\n"
    "left = level*sin1(phase);\n"
    "right = left;\n";

// The effect: the input times 4*"Gain", held within +-1.5, then y - 4/27 y^3 on both outputs.
const char* const kEffectCode = "streamin in; streamin gain; streamout left; streamout right;\n"
                                "float y;\n"
                                "y = min(max(in*gain*4, -1.5), 1.5);\n"
                                "left = y - 0.148148148*y*y*y;\n"
                                "right = left;\n";

// The header of a demo's plug-in: its names, one program and its host parameters.
void DescribePlugin(CSchematicHeader& header, const DemoDescription& demo, int32_t parameterCount)
{
    header.m_isSynth = demo.isSynth ? 1 : 0;
    header.m_uniqueId = demo.uniqueId;
    header.m_effectName = demo.effectName;
    header.m_vendor = kDemoVendor;
    header.m_vendorVersion = 1;
    header.m_programCount = 1;
    header.m_parameterCount = parameterCount;
}

std::vector<DemoParameter> ParametersOf(DemoKind kind)
{
    switch (kind)
    {
    case DemoKind::Tone:
        return {{"Pitch", 0.5f}, {"Level", 0.5f}};
    case DemoKind::Effect:
        return {{"Gain", 0.5f}};
    case DemoKind::Synth:
        break;
    }
    return {std::begin(kSynthParameters), std::end(kSynthParameters)};
}

} // namespace

// The host parameters, in order: a float preset each, linked to the preset manager (which
// makes them host parameters in the order they are linked), named by a String edit on its
// name input.
std::vector<CInst*> AddParameters(SchematicBuilder& schematic, CInst* manager,
                                  const std::vector<DemoParameter>& parameters)
{
    std::vector<CInst*> presets;
    float y = 10.0f;
    for (const DemoParameter& parameter : parameters)
    {
        auto* name = static_cast<CInstAllEdit*>(schematic.Add(
            CInstAllEdit::kStringTypeId, 4.0f, y, std::string(parameter.name) + " name"));
        name->SetDisplayText(parameter.name);
        auto* preset = schematic.Add<CInstPresetFloat>(10.0f, y, parameter.name);
        schematic.Link(manager->GetOutput(0), preset->GetInput(0));
        schematic.Link(name->GetOutput(0), preset->GetInput(kPresetNameInput));
        preset->SetFromHost(0, parameter.value);
        presets.push_back(preset);
        y += 4.0f;
    }
    return presets;
}

const std::vector<DemoDescription>& GetDemoDescriptions()
{
    static const std::vector<DemoDescription> demos = {
        {DemoKind::Tone, "VelmorantTone.so", "Velmorant Tone", "VmTn", true},
        {DemoKind::Effect, "VelmorantSoftClip.so", "Velmorant Soft Clip", "VmSc", false},
        {DemoKind::Synth, "VelmorantSynth.so", "Velmorant Synth", "VmSy", true},
    };
    return demos;
}

std::vector<const char*> GetDemoDspCodes(DemoKind kind)
{
    switch (kind)
    {
    case DemoKind::Tone:
        return {kToneNoteCode, kToneCode};
    case DemoKind::Effect:
        return {kEffectCode};
    case DemoKind::Synth:
        break;
    }
    return GetSynthDspCodes();
}

void BuildDemo(SchematicBuilder& schematic, const DemoDescription& demo)
{
    // The zoom the schematic is saved at sizes its front panel in the host.
    schematic.Root()->GetParent()->m_zoom = SynthPanelLayout::kZoom;
    CInst* left = schematic.Add(kMonoOutputPin, 80.0f, 2.0f, "Left");
    CInst* right = schematic.Add(kMonoOutputPin, 80.0f, 6.0f, "Right");
    CInst* manager = schematic.Add(CInstPresetManager::kTypeId, 2.0f, 2.0f, "Presets");
    const std::vector<DemoParameter> parameters = ParametersOf(demo.kind);
    const std::vector<CInst*> presets = AddParameters(schematic, manager, parameters);
    // The code component whose first two declared outputs are the sound. Output 0 of a code
    // component carries its compiled text; the declared outputs follow.
    CInst* sound = nullptr;
    switch (demo.kind)
    {
    case DemoKind::Tone:
    {
        CInst* note = schematic.AddCode(20.0f, 2.0f, "Note", kToneNoteCode);
        CInst* frequency = schematic.Add(CInstStreamPitchToFreq::kTypeId, 28.0f, 2.0f);
        sound = schematic.AddCode(36.0f, 2.0f, "Tone", kToneCode);
        schematic.Link(presets[0]->GetOutput(0), note->GetInput(0));
        schematic.Link(note->GetOutput(1), frequency->GetInput(0));
        schematic.Link(frequency->GetOutput(0), sound->GetInput(0));
        schematic.Link(presets[1]->GetOutput(0), sound->GetInput(1));
        break;
    }
    case DemoKind::Effect:
    {
        CInst* input = schematic.Add(kMonoInputPin, 20.0f, 10.0f, "In");
        sound = schematic.AddCode(36.0f, 2.0f, "Soft clip", kEffectCode);
        schematic.Link(input->GetOutput(0), sound->GetInput(0));
        schematic.Link(presets[0]->GetOutput(0), sound->GetInput(1));
        break;
    }
    case DemoKind::Synth:
        sound = AddSynthesizer(schematic, {presets[kSynthCutoff], presets[kSynthResonance],
                                           presets[kSynthAttack], presets[kSynthRelease],
                                           presets[kSynthVolume]});
        AddSynthPanel(schematic, presets);
        break;
    }
    schematic.Link(sound->GetOutput(1), left->GetInput(0));
    schematic.Link(sound->GetOutput(2), right->GetInput(0));
}

namespace
{

// What the export dialog would hold for the demo.
CExportVstSettings DemoExportSettings(const DemoDescription& demo, const std::string& folder)
{
    CExportVstSettings settings(true);
    settings.m_export = true;
    settings.m_exportType = demo.isSynth ? 1 : 0;
    settings.m_pluginName = demo.effectName;
    settings.m_vendorName = kDemoVendor;
    settings.m_pluginId = demo.uniqueId;
    settings.m_pluginVersion = 1;
    settings.m_pluginsFolder = folder;
    settings.m_embedRubyLibs = 0;
    settings.m_launchHostOnCompletion = false;
    return settings;
}

} // namespace

std::vector<uint8_t> BuildDemoSchematic(const DemoDescription& demo)
{
    SchematicBuilder schematic(demo.effectName);
    BuildDemo(schematic, demo);
    platform::MemFile file;
    platform::Archive ar(file, platform::Archive::kStore);
    schematic.Root()->SaveVst2Stream(ar, DemoExportSettings(demo, {}), true);
    return file.Detach();
}

bool ExportDemoPlugin(const DemoDescription& demo, const std::string& targetPath,
                      std::string& error)
{
    SchematicBuilder schematic(demo.effectName);
    BuildDemo(schematic, demo);
    if (schematic.Root()->WriteVst2PluginFile(
            targetPath, DemoExportSettings(demo, GetPathFolder(targetPath)), true))
        return true;
    error = "cannot export " + targetPath;
    return false;
}

DemoTemplateScope::DemoTemplateScope(const std::string& pluginPath, const std::string& folder)
    : m_folder(folder + "/.templates")
{
    CreateFolderPath(m_folder);
    const std::string templatePath = m_folder + "/" + GetPathFileName(GetVst2TemplatePath(true));
    if (!CopyFileOver(pluginPath, templatePath))
    {
        error = "cannot copy " + pluginPath + " to " + m_folder;
        return;
    }
    m_previous = SetAppFolder(m_folder);
    m_ready = true;
}

DemoTemplateScope::~DemoTemplateScope()
{
    if (m_ready)
        SetAppFolder(m_previous);
    DeleteFolderRecursive(m_folder);
}

std::vector<uint8_t> BuildCodeChainSchematic(int32_t count, const std::vector<const char*>& codes)
{
    SchematicBuilder schematic("Code chain");
    CInst* left = schematic.Add(kMonoOutputPin, 40.0f, 2.0f, "Left");
    CInst* right = schematic.Add(kMonoOutputPin, 40.0f, 6.0f, "Right");
    CInst* manager = schematic.Add(CInstPresetManager::kTypeId, 2.0f, 10.0f, "Presets");
    CInst* previous = nullptr;
    for (int32_t i = 0; i < count && !codes.empty(); ++i)
    {
        CInst* component = schematic.AddCode(20.0f + float(i % 32), 2.0f + float(i / 32), "Code",
                                             codes[size_t(i) % codes.size()]);
        // Output 0 carries the compiled text; the declared outputs follow it.
        if (previous != nullptr)
            schematic.Link(previous->GetOutput(1), component->GetInput(0));
        previous = component;
    }
    if (previous != nullptr)
    {
        schematic.Link(previous->GetOutput(1), left->GetInput(0));
        schematic.Link(previous->GetOutput(1), right->GetInput(0));
    }
    static const DemoDescription kChain = {DemoKind::Tone, "VelmorantCodeChain.so",
                                           "Velmorant Code Chain", "VmCc", true};
    DescribePlugin(schematic.header, kChain, 0);
    return schematic.Save({manager->GetIndex()});
}

bool MakeDemoPlugins(const std::string& pluginPath, const std::string& folder, std::string& error)
{
    DemoTemplateScope templates(pluginPath, folder);
    if (!templates.IsReady())
    {
        error = templates.error;
        return false;
    }
    for (const DemoDescription& demo : GetDemoDescriptions())
        if (!ExportDemoPlugin(demo, folder + "/" + demo.fileName, error))
            return false;
    return true;
}

bool MakeDemoPlugin(const std::vector<uint8_t>& schematic, const std::string& pluginPath,
                    const std::string& targetPath, const std::string& scratchFolder,
                    std::string& error)
{
    platform::MemFile stream;
    stream.Write(schematic.data(), schematic.size());
    stream.Seek(0);
    // The schematic entry, as the container tool writes it with --schematic.
    CContainerWriter writer(pluginPath, scratchFolder);
    writer.AddStream("mod.vqx", kContainerTypeSchematic, kContainerKindMemory, &stream);
    int result = writer.Write(targetPath);
    switch (result)
    {
    case kContainerWriteDone:
        return true;
    case kContainerWriteCopyFailed:
        error = "cannot copy " + pluginPath + " to " + scratchFolder;
        return false;
    default:
        error = "cannot write " + targetPath;
        return false;
    }
}
