#include "media/sequencer/InstSeqMidi.h"
#include "media/sequencer/InstSeqStream.h"
#include "registry/FactoryTable.h"

namespace
{

// The ids 800 and 801 of older files make the audio track too, 802 and 803 the MIDI track;
// each then bears its own id.
CInst* CreateAudioTrack(int, CInstCustom* parent, platform::PointF position)
{
    return new CInstSeqStream(parent, position);
}

CInst* CreateMidiTrack(int, CInstCustom* parent, platform::PointF position)
{
    return new CInstSeqMidi(parent, position);
}

} // namespace

// Factories of the sequencer's track components.
void RegisterSequencerFactories(CFactoryTable& table)
{
    for (int typeId : {800, 801, int(CInstSeqStream::kTypeId)})
        table.Register(typeId, &CreateAudioTrack);
    for (int typeId : {802, 803, int(CInstSeqMidi::kTypeId)})
        table.Register(typeId, &CreateMidiTrack);
}
