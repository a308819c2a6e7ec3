#pragma once
// The engine's multitrack sequencer: the transport (tempo, time signature, sample rate, song
// position in samples, loop points and flags), the ordered list of track endpoints and the pool
// of shared media. The engine's own device render paths call PrepareBlock before a block and
// FinishBlock after it: the block is cut into segments at the loop end, every track plays its
// clips into its endpoint and records what the endpoint captured, and the song position moves
// on and is published in beats.

#include "engine/CentralTicker.h"
#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SharedMediaPool.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CSynth;
class CSeqTrack;
class CSeqViewGeometry;
class ISeqIO;

// The sequencer's view hears of track changes and ended recordings; tracks and clips read its
// mapping from beats to pixels and its selected track when they draw.
class ISeqView
{
public:
    virtual ~ISeqView() = default;
    virtual void OnTrackAdded(ISeqIO* endpoint) = 0;
    virtual void OnTrackRemoved(ISeqIO* endpoint) = 0;
    virtual void OnTrackChanged(ISeqIO* endpoint) = 0;
    // A track listed the clip it recorded (the view's window gets the command 1853).
    virtual void OnRecordingListed() {}
    // Null for a view that draws nothing.
    virtual const CSeqViewGeometry* GetViewGeometry() const { return nullptr; }
    virtual CSeqTrack* GetSelectedTrack() const { return nullptr; }
};

// While it has tracks, the sequencer ticks with the engine's other periodic work on the GUI
// thread, with or without an editor: every tick prepares ahead (see PrepareAhead).
constexpr int kSequencerTickMilliseconds = 25;

class CSequencer : public IWindowsTicker<kSequencerTickMilliseconds>
{
public:
    static constexpr int kMaxSegments = 64;
    // Bytes of the scratch buffer: 4 floats for each of at most 65,536 frames of a block.
    static constexpr size_t kScratchBytes = 1 << 20;

    explicit CSequencer(CSynth* synth);
    CSequencer(const CSequencer&) = delete;
    CSequencer& operator=(const CSequencer&) = delete;
    ~CSequencer();

    // Transport, each under the lock.
    bool IsRunning();
    bool IsLoopEnabled();
    bool HasValidLoop();
    double GetSampleRate();
    std::pair<int32_t, int32_t> GetTimeSignature();
    double GetSecondsPerBeat();
    double GetSamplesPerBeat();
    double GetPositionInBeats();
    double GetLoopStartInBeats();
    double GetLoopEndInBeats();
    uint64_t GetPosition();
    double GetTempo();

    // A change tells every track (a stopped track ends its recording and its notes).
    void Start();
    void Stop();
    void SetPosition(uint64_t samples);
    // Beats per minute; not above 0 is ignored.
    void SetTempo(double beatsPerMinute);
    void SetTimeSignature(int32_t numerator, int32_t denominator);
    void SetLoop(uint64_t start, uint64_t end);
    void EnableLoop(bool enable);

    // On the render thread, around the render of a block of sampleCount samples. Neither
    // waits: while another thread holds the lock the block is not cut (nothing new plays), and
    // the next block that has the lock first passes over its samples, playing their events
    // (not their audio), so the song keeps the host's time; a FinishBlock that finds the lock
    // held is completed by the next PrepareBlock.
    void PrepareBlock(int32_t sampleCount);
    void FinishBlock();
    // Scales the position and the loop points to the new rate (the position in beats stays)
    // and publishes the position; false, changing nothing, for the same rate or one not above 0.
    bool SetSampleRate(double rate);

    // The track list. An endpoint comes back at the index it was removed from.
    void AddTrack(ISeqIO* endpoint);
    void RemoveTrack(ISeqIO* endpoint);
    bool MoveTrack(ISeqIO* endpoint, ISeqIO* reference, bool after);
    bool MoveTrackAndRefresh(ISeqIO* endpoint, ISeqIO* reference, bool refresh);
    // Filter 0: the shown tracks, 1: the hidden ones, any other: all.
    std::vector<CSeqTrack*> GetTracks(int32_t filter);
    std::vector<ISeqIO*> GetEndpoints();
    void UpdateSoloState();
    void RefreshView(ISeqIO* endpoint);
    // Off the render thread (every tick, a start): every track makes ahead what its recording
    // and playing take on the render thread, so that nothing is allocated there.
    void PrepareAhead();
    void Tick() override { PrepareAhead(); }
    // The preparation has a lock of its own, which a block only tries.
    bool IsSchematicPass() const override { return false; }
    bool IsTicking() const { return m_ticking; }

    void SetView(ISeqView* view) { m_view = view; }
    ISeqView* GetView() const { return m_view; }
    CSynth* GetSynth() const { return m_synth; }
    CSeqSharedMediaPool& GetPool() { return m_pool; }
    std::recursive_mutex& GetLock() { return m_lock; }

    // The segments of the latest block.
    int32_t GetSegmentCount() const { return m_segmentCount; }
    const CSeqSegment& GetSegment(int32_t index) const { return m_segments[size_t(index)]; }
    const CSeqBlockContext& GetBlockContext() const { return m_context; }

private:
    void SetRunning(bool running);
    // The block's segments, after segments of no length over the missed samples.
    void CutBlock(int32_t sampleCount, uint64_t missed);
    void CompleteBlock();
    void PublishPosition();
    // Joins the ticker while there are tracks and leaves it without; under the GUI lock, which
    // comes before the sequencer's lock as in a tick.
    void UpdateTicking();

    ISeqView* m_view = nullptr;
    CSynth* m_synth;
    std::vector<ISeqIO*> m_endpoints;
    CSeqSharedMediaPool m_pool;
    std::recursive_mutex m_lock;
    int32_t m_numerator = 4;
    int32_t m_denominator = 4;
    double m_tempo = 120.0;
    double m_sampleRate = 44100.0;
    uint64_t m_position = 0;
    // Samples of the blocks that found the lock held since the last block that had it.
    std::atomic<uint64_t> m_missedSamples{0};
    uint64_t m_loopStart = 0;
    uint64_t m_loopEnd = 0;
    bool m_loopEnabled = true;
    bool m_running = false;
    std::array<CSeqSegment, kMaxSegments> m_segments{};
    int32_t m_segmentCount = 0;
    CSeqBlockContext m_context;
    std::unique_ptr<float, void (*)(float*)> m_scratch;
    // Render thread only: the latest block still has to be finished.
    bool m_finishPending = false;
    // In the ticker's list; under the GUI lock.
    bool m_ticking = false;
};
