#pragma once
// Plug-ins made in the test process from stored schematics whose host parameters fire
// triggers: the root's preset manager (index 0 of the root) with a float preset for each
// parameter, whose output 0 fires when the host sets a new value. The host sets parameters on
// its audio thread too, between blocks, where the plug-in takes the audio mutex for the value.

#include "PluginDispatch.h"
#include "SchematicBuilder.h"
#include "engine/InstPresetFloat.h"
#include "engine/InstPresetManager.h"
#include "graph/Inst.h"
#include "platform/vst/VstAbi.h"
#include "primitives/gui/InstAllEdit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host_parameter
{

constexpr int32_t kBlock = 64;

inline CInst* AddEdit(SchematicBuilder& schematic, int16_t typeId, float x, float y,
                      const std::string& text)
{
    auto* edit = static_cast<CInstAllEdit*>(schematic.Add(typeId, x, y));
    edit->SetDisplayText(text);
    return edit;
}

// The manager and a preset for each of count parameters, added first to the schematic; the
// header counts them. Answers the presets, parameter k's at k; save with the path {0}.
inline std::vector<CInst*> AddHostParameters(SchematicBuilder& schematic, int count)
{
    CInst* manager = schematic.Add(CInstPresetManager::kTypeId, 2, 40, "Presets");
    std::vector<CInst*> presets;
    for (int k = 0; k < count; ++k)
    {
        auto* preset =
            schematic.Add<CInstPresetFloat>(8, 40 + 4.0f * float(k), "P" + std::to_string(k));
        schematic.Link(manager->GetOutput(0), preset->GetInput(0));
        presets.push_back(preset);
    }
    schematic.header.m_programCount = 1;
    schematic.header.m_parameterCount = count;
    return presets;
}

// One block of kBlock samples, rendered on the calling thread.
inline void RenderBlock(platform::vst::AEffect* effect)
{
    float left[kBlock] = {}, right[kBlock] = {};
    float* outputs[] = {left, right};
    effect->processReplacing(effect, nullptr, outputs, kBlock);
}

// The host's audio thread (the calling thread, which renders a block first) sets each of the
// parameters to 1 or 0, whichever it was not, so that each fires, in order, then renders a
// block.
inline void FireOnAudioThread(platform::vst::AEffect* effect, const std::vector<int>& parameters)
{
    RenderBlock(effect);
    for (int k : parameters)
    {
        const float before = effect->getParameter(effect, k);
        effect->setParameter(effect, k, before < 0.5f ? 1.0f : 0.0f);
    }
    RenderBlock(effect);
}

} // namespace host_parameter
