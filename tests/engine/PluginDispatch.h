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

// Hands the instance one MIDI event of the host, at the offset in the next block, through
// processEvents on the calling thread.
inline void SendHostMidi(platform::vst::AEffect* effect, uint8_t status, uint8_t data1,
                         uint8_t data2, int32_t offset = 0)
{
    platform::vst::VstMidiEvent event{};
    event.type = platform::vst::kVstMidiType;
    event.byteSize = int32_t(sizeof(event));
    event.deltaFrames = offset;
    event.midiData[0] = char(status);
    event.midiData[1] = char(data1);
    event.midiData[2] = char(data2);
    intptr_t storage[3] = {};
    auto* events = reinterpret_cast<platform::vst::VstEvents*>(storage);
    events->numEvents = 1;
    events->events[0] = reinterpret_cast<platform::vst::VstEvent*>(&event);
    Dispatch(effect, platform::vst::effProcessEvents, 0, 0, events);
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
