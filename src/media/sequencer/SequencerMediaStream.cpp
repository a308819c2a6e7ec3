/*
 * Puts an optional block of pool media into a schematic stream and takes it out again. Both
 * directions hold the sequencer's lock while they use its pool. The reader probes for the mark
 * first, so a stream without the block passes through with its position unchanged.
 */
#include "media/sequencer/SequencerMediaStream.h"

#include "engine/Synth.h"
#include "media/sequencer/Sequencer.h"
#include "platform/Archive.h"

#include <mutex>

void WriteSequencerMedia(platform::Archive& archive, CSynth* synth)
{
    if (synth == nullptr || !synth->m_sequencer || synth->m_readingSchematic)
        return;
    CSequencer& sequencer = *synth->m_sequencer;
    // A recording may list a medium on the render thread meanwhile.
    std::lock_guard lock(sequencer.GetLock());
    CSeqSharedMediaPool& pool = sequencer.GetPool();
    if (pool.GetMediaCount() == 0)
        return;
    archive << kSequencerMediaMark;
    pool.Save(archive);
}

void ReadSequencerMedia(platform::Archive& archive, CSynth* synth, int version)
{
    platform::File& file = archive.GetFile();
    // With fewer than two bytes left, reading the mark would run past the end of the stream.
    if (file.Remaining() < sizeof(kSequencerMediaMark))
        return;
    const uint64_t start = file.GetPosition();
    if (archive.Get<int16_t>() != kSequencerMediaMark)
    {
        // The two bytes may belong to the root module's type id, so they are given back to whoever
        // reads next.
        file.Seek(start);
        return;
    }
    if (synth == nullptr || !synth->m_sequencer)
    {
        // Read past them: the stream goes on with the root module.
        CSeqSharedMediaPool unused(nullptr);
        // No clip takes these media, so the local pool's destructor deletes them on return.
        unused.Load(archive, version);
        return;
    }
    CSequencer& sequencer = *synth->m_sequencer;
    std::lock_guard lock(sequencer.GetLock());
    sequencer.GetPool().Load(archive, version);
}
