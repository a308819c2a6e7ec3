#include "media/files/InstSFZ.h"
#include "media/files/InstWaveFileArray.h"
#include "media/files/InstWaveLoad.h"
#include "media/files/InstWaveSave.h"
#include "media/player/InstVlcAudioStreamIn.h"
#include "media/player/InstVlcVideoStreamIn.h"
#include "registry/FactoryTable.h"

void RegisterVisionFactories(CFactoryTable& table);
void RegisterSequencerFactories(CFactoryTable& table);

// Factories of the media, vision and sequencer components; the factory table calls this once when
// it fills itself.
void RegisterMediaFactories(CFactoryTable& table)
{
    table.RegisterOwnId<CInstWaveLoad>();
    table.RegisterOwnId<CInstWaveFileArray>();
    table.RegisterOwnId<CInstSFZ>();
    table.RegisterOwnId<CInstWaveSave>();
    table.RegisterOwnId<CInstVlcAudioStreamIn>();
    table.RegisterOwnId<CInstVlcVideoStreamIn>();

    RegisterVisionFactories(table);
    RegisterSequencerFactories(table);
}
