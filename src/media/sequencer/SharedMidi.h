#pragma once
// MIDI events of a shared medium, in a buffer that pairs notes; times in beats.

#include "media/files/MidiBuffer.h"
#include "media/sequencer/SharedMedia.h"

#include <memory>

class CSeqSharedMidi : public CSeqSharedMedia
{
public:
    explicit CSeqSharedMidi(CSeqSharedMediaPool* pool) : CSeqSharedMedia(pool) {}

    int32_t GetKind() const override { return 1; }
    // A standard MIDI file, all tracks merged without their meta events.
    bool ImportFile(const std::string& path) override;
    // Format 1 at 96 ticks a beat: the tempo in track 1, the events from start for length
    // beats in track 2, with the notes sounding across the start and the end cut there.
    bool ExportFile(const std::string& path, double start, double length) override;
    ClipLength GetNaturalLength() const override
    {
        return {1, m_events ? m_events->GetLength() : 0.0};
    }

    void AddEvent(double time, const CMidiMessage& message);
    // Note-offs at the time for the notes still open.
    void CloseOpenNotes(double time);
    // The messages with from <= time < to, in time order.
    void CollectRange(double from, double to, std::vector<const CMidiMessage*>& messages) const;
    // The note-ons before the time whose note-offs lie at or after it.
    void CollectSounding(double time, std::vector<const CMidiMessage*>& messages) const;
    // The note-offs at or after the time whose note-ons lie before it.
    void CollectEnding(double time, std::vector<const CMidiMessage*>& messages) const;

    const CMidiBuffer* GetEvents() const { return m_events.get(); }

protected:
    void SaveContent(platform::Archive& archive) override;
    void LoadContent(platform::Archive& archive, int version) override;

private:
    std::unique_ptr<CMidiBuffer> m_events;
};
