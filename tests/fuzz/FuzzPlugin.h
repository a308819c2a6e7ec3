#pragma once
// What the harnesses share: a host callback that answers like a plain host, and plug-in
// instances made in the harness process from a schematic stream.

#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "platform/vst/VstAbi.h"

#include <cstdint>
#include <vector>

namespace fuzz
{

inline intptr_t HostCallback(platform::vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*,
                             float)
{
    using namespace platform::vst;
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterGetBlockSize:
        return 64;
    default:
        return 0;
    }
}

// An instance of the schematic; null when it does not load. Close it with CloseEffect.
inline platform::vst::AEffect* MakeEffect(std::vector<uint8_t> schematic)
{
    try
    {
        // The plug-in's start reads the header; a start that fails makes no instance.
        CVst2App::Get().StartFromSchematic(std::move(schematic), "/fuzz/Velmorant.so");
    }
    catch (...)
    {
        return nullptr;
    }
    return CreateVst2Effect(&HostCallback);
}

inline void CloseEffect(platform::vst::AEffect* effect)
{
    if (effect != nullptr)
        effect->dispatcher(effect, platform::vst::effClose, 0, 0, nullptr, 0.0f);
}

} // namespace fuzz
