/*
 * Fills the factory table it is given with the stream, voice, audio device and MIDI components. A
 * class enters the table in one of three ways: under an id written at the call, under a pair of
 * ids that both lead to the same class, or through RegisterOwnId, where the call passes the type
 * alone. Two further functions then add the stream primitives and the memory components to the
 * same table. The function keeps no state of its own, so its whole effect is in the table.
 */
#include "registry/FactoryTable.h"
#include "streams/InstClearAudio.h"
#include "streams/InstFrameDll.h"
#include "streams/InstMidiVst.h"
#include "streams/InstModMatrix.h"
#include "streams/InstStreamVstInput.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/InstVSTEditorOpen.h"
#include "streams/InstVoicesToPoly.h"
#include "streams/devices/InstAudioDevicePrimitives.h"
#include "streams/devices/InstStreamAsio.h"
#include "streams/devices/InstStreamDirectSound.h"
#include "streams/memory/MemoryFactories.h"
#include "streams/midi/InstMidiBuffer.h"
#include "streams/midi/InstMidiBuilders.h"
#include "streams/midi/InstMidiDevices.h"
#include "streams/midi/InstMidiFilters.h"
#include "streams/midi/InstMidiReaders.h"
#include "streams/midi/InstMidiSelectors.h"
#include "streams/midi/InstMidiSysex.h"
#include "streams/midi/InstMidiToMultiVoice.h"
#include "streams/midi/InstMidiToVoices.h"
#include "streams/primitives/StreamPrimitiveFactories.h"

// Factories of the audio stream and device components; the factory table calls this once when it
// fills itself.
void RegisterStreamFactories(CFactoryTable& table)
{
    // The id is written here as a number instead of coming from a constant of the class, so this
    // line alone decides the id that this call registers.
    table.Register<CInstVoicesToPoly>(610);
    // One class under two ids: a lookup by either has to reach the same component, so both stay in
    // the list.
    table.Register<CInstMidiToVoices>(
        {CInstMidiToVoices::kTypeId, CInstMidiToVoices::kSecondTypeId});
    table.Register<CInstMidiToMultiVoice>(
        {CInstMidiToMultiVoice::kTypeId, CInstMidiToMultiVoice::kSecondTypeId});
    table.RegisterOwnId<CInstMidiVstInput>();
    table.RegisterOwnId<CInstStreamVstInput>();
    table.RegisterOwnId<CInstMidiVstOutput>();
    table.RegisterOwnId<CInstStreamVstOutput>();
    table.RegisterOwnId<CInstVSTEditorOpen>();
    table.RegisterOwnId<CInstClearAudio>();
    table.RegisterOwnId<CInstModMatrix>();
    table.RegisterOwnId<CInstFrameDll>();
    // Audio devices of the exported run times.
    table.RegisterOwnId<CInstStreamAsioIn>();
    table.RegisterOwnId<CInstStreamAsioOut>();
    // kOlderTypeId stays beside the current id, so that the older one still finds the component;
    // the output below does the same.
    table.Register<CInstStreamDirectSoundIn>(
        {CInstStreamDirectSoundIn::kTypeId, CInstStreamDirectSoundIn::kOlderTypeId});
    table.Register<CInstStreamDirectSoundOut>(
        {CInstStreamDirectSoundOut::kTypeId, CInstStreamDirectSoundOut::kOlderTypeId});
    table.RegisterOwnId<CInstDirectSoundInDevices>();
    table.RegisterOwnId<CInstDirectSoundInSelect>();
    table.RegisterOwnId<CInstASIOPanel>();
    table.RegisterOwnId<CInstAudioDevices>();
    table.RegisterOwnId<CInstAudioSelect>();
    table.RegisterOwnId<CInstAudioInOuts>();
    // MIDI messages, buffer, SysEx text and devices.
    table.RegisterOwnId<CInstMidiAftertouch>();
    table.RegisterOwnId<CInstMidiPitchBend>();
    table.RegisterOwnId<CInstMidiCC>();
    table.RegisterOwnId<CInstMidiNote>();
    table.RegisterOwnId<CInstMidiSplit>();
    table.RegisterOwnId<CInstMidiEvent>();
    table.RegisterOwnId<CInstMidiNoteEvent>();
    table.RegisterOwnId<CInstMidiNoteEqual>();
    table.RegisterOwnId<CInstMidiChannelFilter>();
    table.RegisterOwnId<CInstMidiBuffer>();
    table.RegisterOwnId<CInstMidiSysexToString>();
    table.RegisterOwnId<CInstMidiStringToSysex>();
    table.RegisterOwnId<CInstMidiInDevices>();
    table.RegisterOwnId<CInstMidiOutDevices>();
    table.RegisterOwnId<CInstMidiInSelect>();
    table.RegisterOwnId<CInstMidiOutSelect>();
    table.RegisterOwnId<CInstMidiInputSelector>();
    table.RegisterOwnId<CInstMidiOutputSelector>();
    // The remaining groups register themselves in the same table, after the components above.
    RegisterStreamPrimitiveFactories(table);
    RegisterMemoryFactories(table);
}
