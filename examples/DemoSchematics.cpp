#include "DemoSchematics.h"

#include "SchematicBuilder.h"

#include "dsp/InstStreamCode.h"
#include "engine/ContainerWriter.h"
#include "engine/InstPresetFloat.h"
#include "engine/InstPresetManager.h"
#include "platform/Archive.h"
#include "primitives/gui/InstAllEdit.h"

#include <cstring>

namespace
{

// Type ids of the components the demos are made of.
constexpr int kMonoInputPin = 75;
constexpr int kMonoOutputPin = 9;
// The float preset's input that names its host parameter.
constexpr int kPresetNameInput = 2;

// The tone: a phase in turns advanced by the frequency of "Pitch" (four octaves up from
// 110 Hz at 44,100 Hz), a sine of it scaled by "Level" on both outputs. The step follows the
// pitch every 32 samples (from the first one on), which spares a power per sample.
const char* const kToneCode = "streamin pitch; streamin level; streamout left; streamout right;\n"
                              "float phase = 0;\n"
                              "float step;\n"
                              "hop(32) { step = 110*pow(16, pitch)/44100; }\n"
                              "phase = phase + step;\n"
                              "phase = phase - ((phase >= 1) & 1);\n"
                              "left = level*sin1(phase);\n"
                              "right = left;\n";

// The effect: the input times 4*"Gain", held within +-1.5, then y - 4/27 y^3 on both outputs.
const char* const kEffectCode = "streamin in; streamin gain; streamout left; streamout right;\n"
                                "float y;\n"
                                "y = min(max(in*gain*4, -1.5), 1.5);\n"
                                "left = y - 0.148148148*y*y*y;\n"
                                "right = left;\n";

// The parts of a demo's root module that carry its sound.
struct DemoParts
{
    std::vector<CInst*> inputs;  // host input pins
    std::vector<CInst*> outputs; // host output pins
    std::vector<CInst*> presets; // host parameters, in the order of the code's inputs after
                                 // the audio inputs
};

// The code component running GetDemoDspCode: its inputs are the host input pins, then the
// presets; its outputs feed the host output pins.
void AddSoundCode(SchematicBuilder& schematic, const DemoParts& parts, const char* code)
{
    auto* component =
        static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 20.0f, 2.0f, "DSP"));
    CMultiLineStateData state;
    state.text = code;
    component->SetData(&state);
    int input = 0;
    for (CInst* pin : parts.inputs)
        schematic.Link(pin->GetOutput(0), component->GetInput(input++));
    for (CInst* preset : parts.presets)
        schematic.Link(preset->GetOutput(0), component->GetInput(input++));
    // Output 0 carries the compiled text; the declared outputs follow it.
    int output = 1;
    for (CInst* pin : parts.outputs)
        schematic.Link(component->GetOutput(output++), pin->GetInput(0));
}

// The header of a demo's plug-in: its names, one program and its host parameters.
void DescribePlugin(CSchematicHeader& header, const DemoDescription& demo, int32_t parameterCount)
{
    header.m_isSynth = demo.isSynth ? 1 : 0;
    header.m_uniqueId = demo.uniqueId;
    header.m_effectName = demo.effectName;
    header.m_vendor = "Velmorant Examples";
    header.m_vendorVersion = 1;
    header.m_programCount = 1;
    header.m_parameterCount = parameterCount;
}

} // namespace

const std::vector<DemoDescription>& GetDemoDescriptions()
{
    static const std::vector<DemoDescription> demos = {
        {DemoKind::Tone, "VelmorantTone.so", "Velmorant Tone", "VmTn", true},
        {DemoKind::Effect, "VelmorantSoftClip.so", "Velmorant Soft Clip", "VmSc", false},
    };
    return demos;
}

const char* GetDemoDspCode(DemoKind kind)
{
    return kind == DemoKind::Tone ? kToneCode : kEffectCode;
}

std::vector<uint8_t> BuildDemoSchematic(const DemoDescription& demo)
{
    SchematicBuilder schematic(demo.effectName);
    DemoParts parts;
    if (demo.kind == DemoKind::Effect)
        parts.inputs.push_back(schematic.Add(kMonoInputPin, 2.0f, 2.0f, "In"));
    parts.outputs.push_back(schematic.Add(kMonoOutputPin, 40.0f, 2.0f, "Left"));
    parts.outputs.push_back(schematic.Add(kMonoOutputPin, 40.0f, 6.0f, "Right"));
    // The preset manager makes the presets host parameters, in the order they are linked.
    CInst* manager = schematic.Add(CInstPresetManager::kTypeId, 2.0f, 10.0f, "Presets");
    struct Parameter
    {
        const char* name;
        float value;
    };
    std::vector<Parameter> parameters = {{"Gain", 0.5f}};
    if (demo.kind == DemoKind::Tone)
        parameters = {{"Pitch", 0.5f}, {"Level", 0.5f}};
    float y = 10.0f;
    for (const Parameter& parameter : parameters)
    {
        auto* preset = schematic.Add<CInstPresetFloat>(10.0f, y, parameter.name);
        schematic.Link(manager->GetOutput(0), preset->GetInput(0));
        // The host shows the name that a String edit gives the preset's name input.
        auto* name = static_cast<CInstAllEdit*>(
            schematic.Add(CInstAllEdit::kStringTypeId, 2.0f, y + 4.0f, "Name"));
        name->SetDisplayText(parameter.name);
        schematic.Link(name->GetOutput(0), preset->GetInput(kPresetNameInput));
        preset->SetFromHost(0, parameter.value);
        parts.presets.push_back(preset);
        y += 4.0f;
    }
    AddSoundCode(schematic, parts, GetDemoDspCode(demo.kind));
    DescribePlugin(schematic.header, demo, int32_t(parameters.size()));
    return schematic.Save({manager->GetIndex()});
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
        auto* component = static_cast<CInstStreamCode*>(
            schematic.Add(kTypeIdDspCode, 20.0f + float(i % 32), 2.0f + float(i / 32), "Code"));
        CMultiLineStateData state;
        state.text = codes[size_t(i) % codes.size()];
        component->SetData(&state);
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
