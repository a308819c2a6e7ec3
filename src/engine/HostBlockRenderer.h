#pragma once
// A host block as the plug-in renders it: split into pieces at the offsets of the host's MIDI
// events, so that each event reaches the engine at its sample, followed by the MIDI queued for
// the host. The plug-in's processEvents hands its events here, and its process and
// processReplacing calls render through it after their time-information step. Audio thread
// only: nothing here is locked.

#include <cstdint>
#include <functional>
#include <vector>

class CSynth;

// A host MIDI event waiting for its offset: counted from the start of the block in which it
// is used, with its three bytes as the host sent them.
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

    explicit CHostBlockRenderer(CSynth& synth);

    // One MIDI event of processEvents: at an offset of 0 or less it goes to the engine at once
    // (while the engine is free; else it waits for the start of the next block); otherwise it
    // waits for its offset, placed after every pending event of the same or a lower offset, so
    // that the list stays in order of offset whatever order the host used.
    void AddHostMidi(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2,
                     bool engineFree = true);

    // Renders a block of count samples: the pieces between pending events, each event passed to
    // the engine at its offset. Events beyond the block wait for the next one, their offsets
    // lowered by count. Then the MIDI queued for the host is sent, also for a block of 0.
    void ProcessBlock(float** inputs, float** outputs, int32_t count, bool replace);
    // A block of count samples that was not rendered (the engine was busy): no event is lost,
    // those due in it move to the start of the next block, the others keep their order.
    void SkipBlock(int32_t count);

    // Sends the MIDI that components queued for the host.
    void SetSendQueuedMidi(std::function<void()> send) { m_sendQueuedMidi = std::move(send); }
    const std::vector<PendingHostMidi>& GetPendingMidi() const { return m_pendingMidi; }

private:
    void Deliver(const PendingHostMidi& event);

    CSynth& m_synth;
    std::vector<PendingHostMidi> m_pendingMidi;
    std::function<void()> m_sendQueuedMidi;
};
