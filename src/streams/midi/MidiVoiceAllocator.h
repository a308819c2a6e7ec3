#pragma once
// What the two MIDI-to-voices components share: the list of voices they made (oldest first),
// the held keys, the stack of notes whose voice was stolen while their key was down, the
// sustain pedal with the note-offs it holds back, and the four voice messages they send on
// their Voices output. The voices-to-poly side reports through IVoices when a voice's sound
// has ended; only then is the voice's record dropped.
//
// The voice list, the stolen notes and the held keys change under the audio-engine lock; the
// pedal and its note-offs belong to the thread that delivers the MIDI.

#include "graph/EngineListeners.h"
#include "graph/Inst.h"
#include "streams/Voices.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CVoice;

class CMidiVoiceAllocator : public CInst, public IPreCompileListener, public IVoices
{
public:
    // The roles of the inputs that both components have, at their own indices.
    struct InputRoles
    {
        int rememberStolen;  // a stolen note comes back when the stealing note ends
        int stolenAttack;    // a stolen voice is re-attacked (else updated)
        int givenBackAttack; // a voice given back to a remembered note is re-attacked
        int repeatNewVoice;  // a repeated note gets a new voice
        int pedalRetrigger;  // a key pressed again under the pedal ends its held note first
    };
    static constexpr int kMaximumInput = 1;
    static constexpr int kNoteCount = 128;

    // What tells the two classes apart: the roles of their inputs, their texts and their own
    // voice-id counter (process-wide, changed under the audio-engine lock).
    struct ClassTraits
    {
        InputRoles roles;
        int32_t nameTextId;
        int32_t helpTextId;
        int32_t* nextVoiceId;
    };

    CMidiVoiceAllocator(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                        const ClassTraits& traits);
    // Forgets the voices (with an engine), unregisters and frees every record.
    ~CMidiVoiceAllocator() override;

    // The texts of the string table, which holds none for these components.
    std::string GetName() override;
    std::string GetHelpText() override;
    void Detach() override;
    void Attach() override;
    // With an engine: the voices are forgotten and the pre-compile listener unregisters.
    void OnDetach() override;
    void OnAttach() override;
    // Note-ons, note-offs, the sustain pedal (controller 64) and all notes off (controller
    // 123); other messages are ignored. MIDI channels are not looked at.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
    void L2R_MidiAllNotesOff(int32_t passId, int index) override;

    // The stream code is rebuilt, and with it the poly processes: every voice is forgotten.
    void OnPreCompile() override;
    // The voice's sound has ended: its record goes. Takes the audio-engine lock.
    void ReleaseVoice(int32_t voiceId) override;

    // Forgets every voice, stolen note and held key without a message.
    void ResetVoices();

    const std::vector<CVoice*>& GetVoices() const { return m_voices; }
    bool IsPedalDown() const { return m_pedalDown; }
    bool IsNoteHeld(int note) const { return m_heldNotes[size_t(note & 0x7F)] != 0; }

protected:
    struct StolenNote
    {
        int32_t note;
        int32_t velocity;
        int32_t tag;
    };

    virtual void NoteOn(int note, int velocity) = 0;
    virtual void NoteOff(int note, int velocity) = 0;
    virtual void AllNotesOff() = 0;

    // Inputs read with a fresh pass id; an input without link gives 0 or false.
    int32_t ReadInt(int index);
    bool ReadBoolean(int index);

    // The voice messages on output 0, each with a fresh pass id.
    void SendNew(int32_t voiceId, int pitch, int velocity, int32_t tag);
    void SendAttack(int32_t voiceId, int pitch, int velocity, int32_t tag);
    void SendUpdate(int32_t voiceId, int pitch, int velocity, int32_t tag);
    void SendRelease(int32_t voiceId, int pitch, int velocity, int32_t tag);
    void SendAttackOrUpdate(bool attack, int32_t voiceId, int pitch, int velocity, int32_t tag);

    // The next id of the class's counter.
    int32_t TakeVoiceId() { return (*m_traits.nextVoiceId)++; }
    // A record from the spare ones (a new one only when none is left), appended to the list.
    CVoice* AddVoice(int32_t voiceId, int note, float velocity, int32_t tag);
    // The voices of the note, newest first; valid until the next call.
    const std::vector<CVoice*>& FindVoicesOfNote(int note);
    // The position of the voice in the list.
    size_t IndexOf(const CVoice* voice) const;
    void MoveToBack(CVoice* voice);
    void MoveToFront(CVoice* voice);
    void SetHeld(int note, bool held) { m_heldNotes[size_t(note & 0x7F)] = held ? 1 : 0; }
    bool IsHeld(int note) const { return IsNoteHeld(note); }

    ClassTraits m_traits;
    std::vector<CVoice*> m_voices;
    std::array<uint8_t, kNoteCount> m_heldNotes{};
    std::vector<StolenNote> m_stolenNotes;
    bool m_pedalDown = false;
    // The answer of FindVoicesOfNote.
    std::vector<CVoice*> m_noteVoices;

private:
    // A note-off that the pedal holds back.
    struct DeferredNoteOff
    {
        int status;
        int data1;
        int data2;
    };

    void PlayDeferredNoteOffs();

    std::vector<DeferredNoteOff> m_deferredNoteOffs;
    // Records of voices that ended, kept for the next voices.
    std::vector<CVoice*> m_spareRecords;
};
