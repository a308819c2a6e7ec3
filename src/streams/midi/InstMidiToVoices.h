#pragma once
// MIDI to voices without zones: every note-on starts at most one voice (or takes one over),
// tagged 0.

#include "streams/midi/MidiVoiceAllocator.h"

#include <string>

class CInstMidiToVoices : public CMidiVoiceAllocator
{
public:
    static constexpr int16_t kTypeId = 365;
    // Made as the first id, whose descriptor it takes: the second one has none.
    static constexpr int16_t kSecondTypeId = 486;
    static constexpr int32_t kNameTextId = 23357;
    static constexpr int32_t kHelpTextId = 23356;
    // The maximum while input 1 has no link.
    static constexpr int32_t kUnlinkedMaximum = 1000000;

    CInstMidiToVoices(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // The component's text, which stays empty.
    std::string R2L_GetString(int32_t passId, int index) override;

    // For tests: the next voice of this class gets id 1.
    static void ResetVoiceIds();

protected:
    void NoteOn(int note, int velocity) override;
    void NoteOff(int note, int velocity) override;
    void AllNotesOff() override;

private:
    // The voices of the note, oldest first; valid until the next call.
    const std::vector<CVoice*>& FindVoicesOfNoteOldestFirst(int note);

    std::string m_text;
    std::vector<CVoice*> m_oldestFirst;
};
