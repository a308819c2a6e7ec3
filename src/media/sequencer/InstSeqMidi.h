#pragma once
// The MIDI track component: MIDI that reaches its input is recorded into its track and passed
// on to its output; the track's MIDI clips play out of the same output. It remembers which
// notes it has sent and not yet ended, so that a repeated note-on is ended first and
// AllNotesOff ends exactly what sounds.

#include "graph/Inst.h"
#include "media/sequencer/SeqIO.h"

#include <array>
#include <atomic>
#include <cstdint>

class CPrimitiveSymbol;

// The label strip of both track components: 2 grid units high, its top 1.5 units above the
// body's origin, as wide as the descriptor's body less 1 (6 without a descriptor).
platform::RectF GetTrackLabelRect(const CPrimitiveSymbol* symbol, platform::PointF origin);

class CInstSeqMidi : public CInst, public ISeqIO
{
public:
    static constexpr int16_t kTypeId = 805;
    // Bits of a held-note mask: one per channel.
    using NoteMask = uint16_t;
    // Milliseconds the activity value stays 1 after an event.
    static constexpr uint32_t kActivityMilliseconds = 250;

    // Registers the track and joins the module's attach list.
    CInstSeqMidi(CInstCustom* parent, platform::PointF position);
    ~CInstSeqMidi() override;

    // Queues the message for the output at the engine's current time and notes it in the
    // held-note masks; an audible track stamps its activity.
    void SendMidi(const CMidiMessage& message);
    NoteMask GetHeldNotes(int note) const
    {
        return m_heldNotes[size_t(note & 0x7F)].load(std::memory_order_relaxed);
    }

    // ISeqIO.
    bool UsesDefaultName() override { return true; }
    std::string GetName() override { return GetLabel(); }
    void SetName(const std::string& name) override { SetLabel(name); }
    void AllNotesOff() override;
    void PlayMidi(CSeqBlockContext* context,
                  const std::vector<const CMidiMessage*>& messages) override;
    // 1 within kActivityMilliseconds of the last event sent by an audible track or received by
    // an armed one, else 0.
    double GetValue() override;

    // CInst.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void SetLabel(const std::string& label) override;
    platform::RectF GetLabelRect(platform::PointF point) override;
    // Outside run mode 0 the message is dropped; otherwise recorded, then relayed.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;

private:
    uint32_t Now();
    void StampActivity() { m_activityTime.store(Now(), std::memory_order_relaxed); }

    // Bit c of entry n: a note-on of note n on channel c went out and has not ended. Written
    // by the render thread and by the thread that changes the track's flags.
    std::array<std::atomic<NoteMask>, 128> m_heldNotes{};
    std::atomic<uint32_t> m_activityTime{0};
};
