/*
 * Keeps the transport and the ordered endpoints under one recursive lock and turns audio blocks
 * into stretches of song time. PrepareBlock cuts the block and lets the tracks play its segments;
 * CompleteBlock, run from FinishBlock or from the next PrepareBlock, lets them record the same
 * segments and then moves the position on. The render thread only tries the lock, so other threads
 * should hold it briefly, which is why PrepareAhead does its heavy work outside it. Methods that
 * take both the GUI lock and the sequencer's lock take the GUI lock first.
 */
#include "media/sequencer/Sequencer.h"

#include "engine/PlaybackInfo.h"
#include "media/sequencer/SeqIO.h"
#include "media/sequencer/SeqTrack.h"
#include "platform/sys/GuiThread.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{

float* NewScratch()
{
    // Zeroed by the system as its pages are first touched (malloc aligns to 16 bytes): an
    // engine whose sequencer never plays a clip does not pay for clearing it.
    void* memory = std::calloc(1, CSequencer::kScratchBytes);
    if (memory == nullptr)
        throw std::bad_alloc();
    return static_cast<float*>(memory);
}

void FreeScratch(float* scratch)
{
    std::free(scratch);
}

} // namespace

CSequencer::CSequencer(CSynth* synth)
    : m_synth(synth), m_pool(this), m_scratch(NewScratch(), FreeScratch)
{
    // The context only borrows the buffer. m_scratch owns it and releases it through FreeScratch,
    // since memory from calloc must go back through free.
    m_context.scratch = m_scratch.get();
}

CSequencer::~CSequencer()
{
    // A ticker that still listed this object would call Tick on it after its destruction.
    if (m_ticking)
        CentralTicker<IWindowsTicker<kSequencerTickMilliseconds>>::Get().Remove(this);
}

void CSequencer::UpdateTicking()
{
    std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
    bool hasTracks = false;
    {
        // The lock is held just to look at the list and is let go before the ticker is called.
        // m_ticking remembers the last state, so repeated calls neither add nor remove twice.
        std::lock_guard lock(m_lock);
        hasTracks = !m_endpoints.empty();
    }
    if (hasTracks == m_ticking)
        return;
    m_ticking = hasTracks;
    auto& ticker = CentralTicker<IWindowsTicker<kSequencerTickMilliseconds>>::Get();
    if (hasTracks)
        ticker.Add(this);
    else
        ticker.Remove(this);
}

bool CSequencer::IsRunning()
{
    std::lock_guard lock(m_lock);
    return m_running;
}

bool CSequencer::IsLoopEnabled()
{
    std::lock_guard lock(m_lock);
    return m_loopEnabled;
}

bool CSequencer::HasValidLoop()
{
    std::lock_guard lock(m_lock);
    return m_loopEnd > m_loopStart;
}

double CSequencer::GetSampleRate()
{
    std::lock_guard lock(m_lock);
    return m_sampleRate;
}

std::pair<int32_t, int32_t> CSequencer::GetTimeSignature()
{
    std::lock_guard lock(m_lock);
    return {m_numerator, m_denominator};
}

double CSequencer::GetSecondsPerBeat()
{
    std::lock_guard lock(m_lock);
    return 60.0 / m_tempo;
}

double CSequencer::GetSamplesPerBeat()
{
    std::lock_guard lock(m_lock);
    return 60.0 / m_tempo * m_sampleRate;
}

double CSequencer::GetPositionInBeats()
{
    std::lock_guard lock(m_lock);
    // GetSamplesPerBeat takes the lock again, which works because the mutex is recursive. Holding
    // it here keeps position, tempo and rate from changing between the two reads.
    return double(m_position) / GetSamplesPerBeat();
}

double CSequencer::GetLoopStartInBeats()
{
    std::lock_guard lock(m_lock);
    return double(m_loopStart) / GetSamplesPerBeat();
}

double CSequencer::GetLoopEndInBeats()
{
    std::lock_guard lock(m_lock);
    return double(m_loopEnd) / GetSamplesPerBeat();
}

uint64_t CSequencer::GetPosition()
{
    std::lock_guard lock(m_lock);
    return m_position;
}

double CSequencer::GetTempo()
{
    std::lock_guard lock(m_lock);
    return m_tempo;
}

void CSequencer::Start()
{
    SetRunning(true);
}

void CSequencer::Stop()
{
    SetRunning(false);
}

void CSequencer::SetRunning(bool running)
{
    {
        std::lock_guard lock(m_lock);
        if (running == m_running)
            return;
        m_running = running;
        for (ISeqIO* endpoint : m_endpoints)
            endpoint->GetTrack()->OnRunningChanged(running);
    }
    // Called after the block above has let the lock go: PrepareAhead takes the GUI lock first, and
    // asking for that while holding m_lock would reverse the order and could deadlock.
    PrepareAhead();
}

void CSequencer::PrepareAhead()
{
    // Tracks leave under the GUI lock, so that the ones listed here stay while the lock is
    // let go; then the render thread's try-locks fail only for a look and a swap.
    std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
    // The loop runs over a copy of the list, because m_lock is released between the steps and
    // MoveTrack may reorder the original meanwhile.
    for (ISeqIO* endpoint : GetEndpoints())
    {
        CSeqTrack& track = *endpoint->GetTrack();
        CSeqTrack::Preparation made;
        {
            std::lock_guard lock(m_lock);
            track.PlanPreparation(made);
        }
        // The costly part runs without m_lock: the plan is read under it, carried out here, and
        // the result installed under it again.
        track.MakePreparation(made);
        std::lock_guard lock(m_lock);
        track.InstallPreparation(made);
    }
}

void CSequencer::SetPosition(uint64_t samples)
{
    std::lock_guard lock(m_lock);
    m_position = samples;
    // Samples missed before the jump belong to the old place, so the next block must not pass over
    // them from the new one.
    m_missedSamples.store(0, std::memory_order_relaxed);
}

void CSequencer::SetTempo(double beatsPerMinute)
{
    std::lock_guard lock(m_lock);
    // The tempo is a divisor in the beat conversions, so it has to stay above 0. The test also
    // turns away NaN.
    if (beatsPerMinute > 0.0)
        m_tempo = beatsPerMinute;
}

void CSequencer::SetTimeSignature(int32_t numerator, int32_t denominator)
{
    std::lock_guard lock(m_lock);
    m_numerator = numerator;
    m_denominator = denominator;
}

void CSequencer::SetLoop(uint64_t start, uint64_t end)
{
    std::lock_guard lock(m_lock);
    // The points are stored unchecked. An end not after the start counts as no loop, both in
    // HasValidLoop and in CutBlock.
    m_loopStart = start;
    m_loopEnd = end;
}

void CSequencer::EnableLoop(bool enable)
{
    std::lock_guard lock(m_lock);
    m_loopEnabled = enable;
}

// Runs under the lock. With a loop from 0 to 1000, the position at 900 and 256 samples, it makes
// two segments: 900 to 1000 at offset 0, then 0 to 156 at offset 100 with jump set. Without a
// loop, 512 missed samples at position 0 give a segment from 0 to 512 of length 0, then 512 to 768
// at offset 0.
void CSequencer::CutBlock(int32_t sampleCount, uint64_t missed)
{
    m_context.running = m_running;
    m_context.sampleRate = m_sampleRate;
    m_context.samplesPerBeat = 60.0 / m_tempo * m_sampleRate;
    m_context.blockLength = sampleCount;
    m_context.loopActive = m_loopEnabled && m_loopEnd > m_loopStart;
    m_segmentCount = 0;
    // The samples of blocks that found the lock held come first, in segments of no length:
    // their events play at the start of this block, their audio is not rendered.
    uint64_t passing = m_running ? missed : 0;
    int32_t offset = 0;
    int32_t left = sampleCount;
    // The segment limit bounds the work for a very short loop; samples beyond the last segment get
    // none.
    while ((passing > 0 || left > 0) && m_segmentCount < kMaxSegments)
    {
        CSeqSegment& segment = m_segments[size_t(m_segmentCount)];
        segment.start =
            m_segmentCount == 0 ? m_position : m_segments[size_t(m_segmentCount - 1)].end;
        // At or past the loop end, playing goes on from the loop start, also when the position was
        // set there from outside.
        if (m_context.loopActive && segment.start >= m_loopEnd)
            segment.start = m_loopStart;
        // Whole turns of the loop passed over come back to the same place.
        const uint64_t turn = m_loopEnd - m_loopStart;
        // The start must lie inside the loop for this to hold. With a turn of 1000, 2300 missed
        // samples leave 300 to pass over.
        if (passing > turn && m_context.loopActive && segment.start >= m_loopStart)
            passing %= turn;
        // The reduction can leave nothing to pass over, and in a block without samples that would
        // make an empty segment.
        if (passing == 0 && left == 0)
            break;
        // lastEnd is kept from block to block, so a loop turn and a changed position both show up
        // as a jump.
        segment.jump = segment.start != m_context.lastEnd;
        // Missed samples are used up before the block's own, so one segment never mixes the two.
        segment.end = segment.start + (passing > 0 ? passing : uint64_t(int64_t(left)));
        if (m_context.loopActive && segment.end > m_loopEnd)
            segment.end = m_loopEnd;
        const uint64_t covered = segment.end - segment.start;
        if (passing > 0)
        {
            segment.length = 0;
            passing -= covered;
        }
        else
        {
            segment.length = int32_t(covered);
            left -= segment.length;
        }
        segment.offset = offset;
        segment.startBeat = double(segment.start) / m_context.samplesPerBeat;
        segment.endBeat = double(segment.end) / m_context.samplesPerBeat;
        ++m_segmentCount;
        m_context.lastEnd = segment.end;
        offset += segment.length;
    }
}

void CSequencer::PrepareBlock(int32_t sampleCount)
{
    std::unique_lock lock(m_lock, std::try_to_lock);
    if (!lock.owns_lock())
    {
        // The count goes into an atomic because this path runs without the lock. CutBlock passes
        // over the samples later.
        if (sampleCount > 0)
            m_missedSamples.fetch_add(uint64_t(sampleCount), std::memory_order_relaxed);
        return;
    }
    // The previous block must be completed first: it still needs its old segments, and it sets the
    // position from which the new block is cut.
    if (m_finishPending)
        CompleteBlock();
    // The missed samples are taken and cleared in one step. While stopped they are simply dropped,
    // as CutBlock ignores them then.
    CutBlock(sampleCount, m_missedSamples.exchange(0, std::memory_order_relaxed));
    for (ISeqIO* endpoint : m_endpoints)
    {
        // Endpoints begin and end a block even while the transport is stopped; only the playing of
        // segments is skipped.
        endpoint->BeginBlock(&m_context);
        if (!m_context.running)
            continue;
        for (int32_t i = 0; i < m_segmentCount; ++i)
            endpoint->GetTrack()->PlaySegment(&m_context, &m_segments[size_t(i)]);
    }
    m_finishPending = true;
}

void CSequencer::FinishBlock()
{
    std::unique_lock lock(m_lock, std::try_to_lock);
    // Without a pending block, as when PrepareBlock did not get the lock, there is nothing to
    // complete.
    if (lock.owns_lock() && m_finishPending)
        CompleteBlock();
}

void CSequencer::CompleteBlock()
{
    m_finishPending = false;
    for (ISeqIO* endpoint : m_endpoints)
    {
        // This asks for the state at the time the block was cut, so a block that was played is
        // also recorded if a stop came in between.
        if (m_context.running)
            for (int32_t i = 0; i < m_segmentCount; ++i)
                endpoint->GetTrack()->RecordSegment(&m_context, &m_segments[size_t(i)]);
        endpoint->EndBlock(&m_context);
    }
    // After such a stop the song position stays where it was.
    if (!m_running || m_segmentCount == 0)
        return;
    m_position = m_segments[size_t(m_segmentCount - 1)].end;
    // A block that ends exactly at the loop end continues at the loop start, so the published
    // position is already the wrapped one.
    if (m_context.loopActive && m_position >= m_loopEnd)
        m_position = m_loopStart;
    PublishPosition();
}

void CSequencer::PublishPosition()
{
    SetPlaybackPosition(double(m_position) / GetSamplesPerBeat());
    NotifyPlaybackInfoListeners();
}

bool CSequencer::SetSampleRate(double rate)
{
    std::lock_guard lock(m_lock);
    // Written as a negated comparison so that NaN is refused too.
    if (rate == m_sampleRate || !(rate > 0.0))
        return false;
    // Going from 44100 to 88200 Hz doubles the counts: at 120 beats per minute, position 44100
    // becomes 88200 while a beat grows from 22050 to 44100 samples, so both are beat 2.
    const double ratio = rate / m_sampleRate;
    m_position = uint64_t(double(m_position) * ratio);
    m_loopStart = uint64_t(double(m_loopStart) * ratio);
    m_loopEnd = uint64_t(double(m_loopEnd) * ratio);
    m_sampleRate = rate;
    PublishPosition();
    return true;
}

void CSequencer::AddTrack(ISeqIO* endpoint)
{
    if (endpoint == nullptr)
        return;
    int32_t index = endpoint->m_savedTrackIndex;
    {
        std::lock_guard lock(m_lock);
        if (std::find(m_endpoints.begin(), m_endpoints.end(), endpoint) == m_endpoints.end())
        {
            // A negative index or one past the current list puts the endpoint last, and index then
            // tells its real place for the default name below.
            if (index < 0 || size_t(index) >= m_endpoints.size())
            {
                m_endpoints.push_back(endpoint);
                index = int32_t(m_endpoints.size() - 1);
            }
            else
                m_endpoints.insert(m_endpoints.begin() + index, endpoint);
        }
        UpdateSoloState();
    }
    // Called once m_lock is free, because UpdateTicking takes the GUI lock first.
    UpdateTicking();
    // Only an empty default name is filled in; index 0 becomes "Track 1".
    if (endpoint->UsesDefaultName() && endpoint->GetName().empty())
        endpoint->SetName("Track " + std::to_string(index + 1));
    if (m_view != nullptr)
        m_view->OnTrackAdded(endpoint);
}

void CSequencer::RemoveTrack(ISeqIO* endpoint)
{
    if (endpoint == nullptr)
        return;
    // Before the sequencer's lock, as in a preparation (see PrepareAhead).
    std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
    {
        std::lock_guard lock(m_lock);
        const auto found = std::find(m_endpoints.begin(), m_endpoints.end(), endpoint);
        if (found != m_endpoints.end())
        {
            // AddTrack reads this index to put the endpoint back in its place.
            endpoint->m_savedTrackIndex = int32_t(found - m_endpoints.begin());
            m_endpoints.erase(found);
            if (m_view != nullptr)
                m_view->OnTrackRemoved(endpoint);
        }
        UpdateSoloState();
    }
    UpdateTicking();
}

bool CSequencer::MoveTrack(ISeqIO* endpoint, ISeqIO* reference, bool after)
{
    if (endpoint == nullptr || endpoint == reference)
        return false;
    std::lock_guard lock(m_lock);
    // Removed before the search, since erasing would invalidate the iterator that is found.
    std::erase(m_endpoints, endpoint);
    const auto found = std::find(m_endpoints.begin(), m_endpoints.end(), reference);
    // With a listed reference the endpoint goes next to it. Without a reference, after set means
    // the front of the list and after clear the end; a reference not in the list also means the
    // end.
    if (reference != nullptr && found != m_endpoints.end())
        m_endpoints.insert(after ? found + 1 : found, endpoint);
    else if (reference == nullptr && after)
        m_endpoints.insert(m_endpoints.begin(), endpoint);
    else
        m_endpoints.push_back(endpoint);
    return true;
}

bool CSequencer::MoveTrackAndRefresh(ISeqIO* endpoint, ISeqIO* reference, bool refresh)
{
    const bool moved = MoveTrack(endpoint, reference, false);
    if (moved && refresh && m_view != nullptr)
        m_view->OnTrackChanged(endpoint);
    return moved;
}

std::vector<CSeqTrack*> CSequencer::GetTracks(int32_t filter)
{
    std::lock_guard lock(m_lock);
    std::vector<CSeqTrack*> tracks;
    for (ISeqIO* endpoint : m_endpoints)
    {
        CSeqTrack* track = endpoint->GetTrack();
        // Endpoints without a track are left out, whatever the filter.
        if (track == nullptr)
            continue;
        if ((filter == 0 && !track->IsShown()) || (filter == 1 && track->IsShown()))
            continue;
        tracks.push_back(track);
    }
    return tracks;
}

std::vector<ISeqIO*> CSequencer::GetEndpoints()
{
    std::lock_guard lock(m_lock);
    return m_endpoints;
}

void CSequencer::UpdateSoloState()
{
    std::lock_guard lock(m_lock);
    // A single soloed track is enough to set the flag, which tracks receive with the block
    // context. It has to be recomputed when the list changes, as a removed track may have been the
    // last one soloed.
    m_context.soloActive =
        std::any_of(m_endpoints.begin(), m_endpoints.end(),
                    [](ISeqIO* endpoint) { return endpoint->GetTrack()->IsSoloed(); });
}

void CSequencer::RefreshView(ISeqIO* endpoint)
{
    if (endpoint != nullptr && m_view != nullptr)
        m_view->OnTrackChanged(endpoint);
}
