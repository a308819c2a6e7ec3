#pragma once
// A host block as the plug-in renders it: split into pieces at the offsets of the host's MIDI
// events, so that each event reaches the engine at its sample, followed by the MIDI queued for
// the host. The plug-in's processEvents hands its events here, and its process and
// processReplacing calls render through it after their time-information step. The host's audio
// thread (the one that renders the blocks) owns the events waiting for their offsets and the
// catch-up: nothing of them is locked. The host's other threads (an on-screen keyboard) hand
// their events over through a queue of fixed room, which the audio thread takes in at its next
// block or its own next events.
//
// A block that the engine could not render (another thread held the audio mutex) is caught up
// before the next block that has the engine: its samples are rendered from the inputs kept for
// them into a scratch buffer and its events delivered at their offsets, so that the engine
// stands where the host stands and what follows sounds as if no block had been skipped.

#include "platform/sys/BoundedQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CSynth;

// A host MIDI event waiting for its offset: counted from the start of the block in which it
// is used (while blocks are to be caught up, from the start of the first of them), with its
// three bytes as the host sent them.
struct PendingHostMidi
{
    int32_t offset = 0;
    uint8_t bytes[3] = {};
};

class CHostBlockRenderer
{
public:
    // Room kept for pending events, so that a normal block does not allocate.
    static constexpr size_t kPendingReserve = 1024;
    // Events of other threads that wait for the audio thread at most.
    static constexpr uint32_t kHandedOverRoom = 2048;
    // Samples per channel of skipped input kept for the catch-up; later skipped samples are
    // caught up with silent input. Also the size of the pieces a catch-up renders in.
    static constexpr int32_t kCatchUpRoom = 8192;
    // Seconds of skipped audio rendered at most in a catch-up: the engine's clock passes over
    // the rest without rendering, delivering its events at once.
    static constexpr double kMostCatchUpSeconds = 2.0;
    // Samples kept for a catch-up over all its channels at most (64 MiB): a plug-in with more
    // pins than this room holds gets no catch-up.
    static constexpr uint64_t kMostCatchUpSamples = uint64_t{1} << 24;

    explicit CHostBlockRenderer(CSynth& synth);
    ~CHostBlockRenderer();
    CHostBlockRenderer(const CHostBlockRenderer&) = delete;
    CHostBlockRenderer& operator=(const CHostBlockRenderer&) = delete;

    // Makes the room for a catch-up of blocks with so many input and output channels (not on
    // the audio thread); none, with a log line, when the channels' room together passes
    // kMostCatchUpSamples. Without it a skipped block is not caught up: its events come at the
    // start of the next block.
    void PrepareCatchUp(int32_t inputChannels, int32_t outputChannels);
    // The input buffers the host gives from now on (fewer than the catch-up's channels after
    // a speaker arrangement): a skipped block keeps only these, the others as silence.
    void SetHostInputChannels(int32_t count)
    {
        m_hostInputs.store(count, std::memory_order_relaxed);
    }

    // One MIDI event of processEvents: at an offset of 0 or less it goes to the engine at once
    // (while the engine is free and nothing waits to be caught up; else it waits for the start
    // of the next block); otherwise it waits for its offset, placed after every pending event
    // of the same or a lower offset, so that the list stays in order of offset whatever order
    // the host used.
    void AddHostMidi(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2,
                     bool engineFree = true);

    // Any other thread than the audio thread, holding the audio mutex: an event at an offset of
    // 0 or less goes to the engine at once when nothing waits ahead of it (no event handed over,
    // none waiting at the start of the next block, no block to catch up). False when it did not.
    bool DeliverAtOnce(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2);
    // Any other thread than the audio thread: the event waits for the audio thread, which takes
    // it in with its next block or events, at its offset from the start of that block. False
    // when the queue is full and the event is refused.
    bool HandOverHostMidi(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2);
    // The audio thread: the events handed over since, in their order, as AddHostMidi.
    void TakeHandedOverMidi(bool engineFree);

    // Renders a block of count samples: the pieces between pending events, each event passed to
    // the engine at its offset. Events beyond the block wait for the next one, their offsets
    // lowered by count. Then the MIDI queued for the host is sent, also for a block of 0.
    void ProcessBlock(float** inputs, float** outputs, int32_t count, bool replace);
    // A block of count samples that was not rendered (the engine was busy): its inputs are kept
    // for the catch-up and its events wait at their offsets. No event is lost.
    void SkipBlock(float** inputs, int32_t count);
    // Samples skipped and not yet caught up (the audio thread).
    int64_t GetCatchUpSamples() const { return m_catchUp; }
    // Renders the skipped samples (at most kMostCatchUpSeconds at the engine's rate; the clock
    // passes over the rest) with their events, into the scratch buffer. The caller holds the
    // audio mutex. Sends no MIDI to the host: the next block does.
    void CatchUp();

    // Sends the MIDI that components queued for the host.
    void SetSendQueuedMidi(std::function<void()> send) { m_sendQueuedMidi = std::move(send); }
    const std::vector<PendingHostMidi>& GetPendingMidi() const { return m_pendingMidi; }

private:
    void Deliver(const PendingHostMidi& event);
    // The audio thread: no event waits at the start of the next block and no block is to be
    // caught up.
    bool StartIsClear() const;
    // Publishes StartIsClear, after the audio thread changed what it reads.
    void Publish();
    // The pieces of a block between its events, without the MIDI for the host.
    void RenderPieces(float** inputs, float** outputs, int32_t count, bool replace);

    CSynth& m_synth;
    std::vector<PendingHostMidi> m_pendingMidi;
    std::function<void()> m_sendQueuedMidi;
    int64_t m_catchUp = 0;
    // What Publish says: no event waits at the start of the next block and no block to be
    // caught up.
    std::atomic<bool> m_startClear{true};
    // The events of other threads, for the audio thread.
    platform::BoundedQueue<PendingHostMidi, kHandedOverRoom> m_handedOver;
    // Events of other threads pushed or being pushed and not yet among the audio thread's own: an
    // event due at once never goes ahead of them.
    std::atomic<uint32_t> m_handedOverWaiting{0};
    std::atomic<int32_t> m_hostInputs{0};
    // Channels of kCatchUpRoom samples: the skipped inputs, then the discarded outputs.
    std::vector<std::unique_ptr<float[]>> m_catchUpInputs;
    std::vector<std::unique_ptr<float[]>> m_catchUpOutputs;
    std::vector<float*> m_inputPointers;
    std::vector<float*> m_outputPointers;
};
