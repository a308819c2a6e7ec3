#include "media/sequencer/InstSeqMidi.h"
#include "media/sequencer/InstSeqStream.h"
#include "registry/FactoryTable.h"

namespace
{

// The ids 802 and 803 of older files make the MIDI track too, which then bears its own id.
CInst* CreateMidiTrack(int, CInstCustom* parent, platform::PointF position)
{
    return new CInstSeqMidi(parent, position);
}

} // namespace

// Factories of the sequencer's track components.
void RegisterSequencerFactories(CFactoryTable& table)
{
    table.RegisterOwnId<CInstSeqStream>();
    for (int typeId : {802, 803, int(CInstSeqMidi::kTypeId)})
        table.Register(typeId, &CreateMidiTrack);
}
