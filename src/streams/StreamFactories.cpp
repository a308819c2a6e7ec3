#include "registry/FactoryTable.h"
#include "streams/InstClearAudio.h"
#include "streams/InstMidiVst.h"
#include "streams/InstStreamVstInput.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/InstVSTEditorOpen.h"
#include "streams/InstVoicesToPoly.h"
#include "streams/memory/MemoryFactories.h"
#include "streams/midi/InstMidiToMultiVoice.h"
#include "streams/midi/InstMidiToVoices.h"
#include "streams/primitives/StreamPrimitiveFactories.h"

// Factories of the audio stream and device components; the factory table calls this once when it
// fills itself.
void RegisterStreamFactories(CFactoryTable& table)
{
    table.Register<CInstVoicesToPoly>(610);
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
    RegisterStreamPrimitiveFactories(table);
    RegisterMemoryFactories(table);
}
