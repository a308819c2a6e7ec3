// A host that answers only its version, and the dispatcher call of the tests that make plug-in
// instances from stored schematics in the test process.
#pragma once

#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "platform/ProcessState.h"
#include "platform/vst/VstAbi.h"

#include <cstdint>

inline intptr_t VersionOnlyHost(platform::vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*,
                                float)
{
    return opcode == platform::vst::audioMasterVersion ? platform::vst::kVstVersion : 0;
}

inline intptr_t Dispatch(platform::vst::AEffect* effect, int32_t opcode, int32_t index = 0,
                         intptr_t value = 0, void* ptr = nullptr)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
}

// Closes the instance, when there is one, then resets the application that a stored schematic
// started, the entry and the process state.
inline void CloseInstanceAndApplication(platform::vst::AEffect*& effect)
{
    if (effect)
        Dispatch(effect, platform::vst::effClose);
    effect = nullptr;
    CVst2App::Get().Reset();
    ResetVst2EntryState();
    platform::ResetProcessState();
}
