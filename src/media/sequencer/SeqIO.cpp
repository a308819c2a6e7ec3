/*
 * Connects a track to the engine's sequencer and stores it with its index. Load and Save must keep
 * the same order, index before track. Everything that needs the sequencer gets it through
 * GetSequencer and does without when there is none.
 */
#include "media/sequencer/SeqIO.h"

#include "engine/Synth.h"
#include "media/sequencer/Sequencer.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"

ISeqIO::ISeqIO(CSynth* synth, std::unique_ptr<CSeqTrack> track)
    : m_seqSynth(synth), m_track(std::move(track))
{
    m_track->SetEndpoint(this);
}

ISeqIO::~ISeqIO() = default;

void ISeqIO::Load(platform::Archive& archive, int version, CSynth*)
{
    if (GetRunMode() != 0)
        return;
    // Reset first, so that an archive without an index leaves the endpoint where it is listed.
    m_savedTrackIndex = -1;
    if (version > 163)
        archive >> m_savedTrackIndex;
    m_track->Load(archive, version);
    CSequencer* sequencer = GetSequencer();
    if (m_savedTrackIndex < 0 || sequencer == nullptr)
        return;
    // Endpoints loaded with indices end up in the order of their indices.
    for (ISeqIO* other : sequencer->GetEndpoints())
        if (other != this && other->m_savedTrackIndex > m_savedTrackIndex)
        {
            sequencer->MoveTrackAndRefresh(this, other, true);
            return;
        }
}

void ISeqIO::Save(platform::Archive& archive, CSynth* synth)
{
    // The export writes modules with this flag set.
    if (synth != nullptr && synth->m_readingSchematic)
        return;
    archive << m_savedTrackIndex;
    m_track->Save(archive);
}

CSequencer* ISeqIO::GetSequencer() const
{
    return m_seqSynth != nullptr ? m_seqSynth->m_sequencer.get() : nullptr;
}

void ISeqIO::RefreshView()
{
    if (CSequencer* sequencer = GetSequencer())
        sequencer->RefreshView(this);
}

void ISeqIO::Register()
{
    CSequencer* sequencer = GetSequencer();
    if (sequencer == nullptr)
        return;
    // Set only once a sequencer is found, whereas Unregister clears it in either case.
    m_registered = true;
    sequencer->AddTrack(this);
}

void ISeqIO::Unregister()
{
    m_registered = false;
    if (CSequencer* sequencer = GetSequencer())
        sequencer->RemoveTrack(this);
}
