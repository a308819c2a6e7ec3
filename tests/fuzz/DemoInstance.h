#pragma once
// One instance of the tone demo, made on first use and kept for the process: the harnesses
// that feed its preset manager need a loaded schematic with presets.

#include "DemoSchematics.h"
#include "FuzzPlugin.h"
#include "engine/InstPresetManager.h"
#include "engine/Vst2Plugin.h"

#include <cstdlib>

namespace fuzz
{

inline platform::vst::AEffect* ToneDemoEffect()
{
    static platform::vst::AEffect* effect = []
    {
        for (const DemoDescription& demo : GetDemoDescriptions())
            if (demo.kind == DemoKind::Tone)
                if (platform::vst::AEffect* made = MakeEffect(BuildDemoSchematic(demo)))
                    return made;
        std::abort(); // the harness has nothing to feed
    }();
    return effect;
}

inline CInstPresetManager& ToneDemoPresets()
{
    auto* plugin = static_cast<CVst2Plugin*>(ToneDemoEffect()->object);
    auto* manager = dynamic_cast<CInstPresetManager*>(plugin->GetPresetManager());
    if (manager == nullptr)
        std::abort();
    return *manager;
}

} // namespace fuzz
