#pragma once
// A schematic with a preset manager whose Preset output links to the presets made through it,
// sources for its inputs, recorders on its outputs and a plug-in stand-in that records what
// reaches the host.

#include "../graph/GraphFixture.h"

#include "engine/InstPresetFloat.h"
#include "engine/InstPresetFloatArray.h"
#include "engine/InstPresetManager.h"
#include "engine/InstPresetString.h"
#include "engine/VstPlugin.h"
#include "platform/ProcessState.h"

#include <limits>
#include <string>
#include <vector>

class RecordingPlugin : public IVstPlugin
{
public:
    void SendMidiToHost(const CMidiMessage&) override {}
    void SetLatency(int32_t) override {}
    void EditParameter(int32_t index, bool begin) override { edits.push_back({index, begin}); }
    void SetParameterAutomated(int32_t index, float value) override
    {
        automated.push_back({index, value});
    }
    int32_t GetVendorVersion() override { return vendorVersion; }

    std::vector<std::pair<int32_t, bool>> edits;
    std::vector<std::pair<int32_t, float>> automated;
    int32_t vendorVersion = 0;
};

struct ManagerSchematic
{
    ManagerSchematic()
    {
        platform::ResetProcessState();
        manager = new CInstPresetManager(schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(manager);
        schematic.synth.m_plugin = &plugin;
    }
    ~ManagerSchematic() { schematic.synth.m_plugin = nullptr; }

    // A preset linked to the manager, with a source on its name input when named.
    template <typename Preset> Preset* AddPreset(const std::string& name = {}, float order = kNoOrder)
    {
        auto* preset = new Preset(schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(preset);
        schematic.Link(manager, 0, preset, 0);
        // A link made in the editor tells the manager, which hands the new preset its
        // program count and lock.
        manager->OnOutputUnlinked(0);
        if (!name.empty())
        {
            RecordingInst* source = schematic.Add(0, 1, kCtString);
            source->stringValue = name;
            schematic.Link(source, 0, preset, NameInput(preset));
        }
        if (order != kNoOrder)
            preset->m_order = order;
        return preset;
    }
    // A source on an input of a component (the manager by default).
    RecordingInst* Source(int index, int type, CInst* target = nullptr)
    {
        RecordingInst* source = schematic.Add(0, 1, type);
        schematic.Link(source, 0, target != nullptr ? target : manager, index);
        return source;
    }
    RecordingInst* Recorder(int index, int type)
    {
        RecordingInst* recorder = schematic.Add(1, 0, type);
        schematic.Link(manager, index, recorder, 0);
        return recorder;
    }
    void Fire(RecordingInst* source) { source->m_outputs[0]->L2R_TriggerId(manager->NewPassId()); }
    void SetProgramCount(int32_t count)
    {
        if (programCount == nullptr)
            programCount = Source(0, kCtInt);
        programCount->intValue = count;
        Fire(programCount);
    }

    static int NameInput(CInst* preset)
    {
        if (dynamic_cast<CInstPresetFloatArray*>(preset) != nullptr)
            return 4;
        return 2;
    }
    static constexpr float kNoOrder = -1.0f;

    TestSchematic schematic;
    RecordingPlugin plugin;
    CInstPresetManager* manager = nullptr;
    RecordingInst* programCount = nullptr;
};

// Gives a float array a length and program count without the editing environment's input.
inline void SetArrayShape(CInstPresetFloatArray* preset, size_t length, size_t programs)
{
    preset->m_values.assign(programs, CInst::FloatArray(length, 0.0f));
    preset->m_value.assign(length, 0.0f);
}
