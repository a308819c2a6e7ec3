/*
 * Gives a note-on a new voice while the maximum allows, and otherwise takes one over from an
 * earlier note. NoteOn, NoteOff and AllNotesOff work on the base class's voice list, which is
 * ordered oldest first, and report what they do through its voice messages. A note whose key is
 * still down when it loses its voice can go onto the stolen-note stack, from which NoteOff later
 * gives a voice back. A voice stays in the list after its release is sent, until the base class
 * drops it.
 */
#include "streams/midi/InstMidiToVoices.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "media/Voice.h"

#include <algorithm>

namespace
{

// The input roles of the single-zone component.
constexpr CMidiVoiceAllocator::InputRoles kSingleZoneRoles = {2, 3, 4, 5, 6};
constexpr size_t kSingleZoneVoiceRoom = 256;

// Changed under the audio-engine lock only.
int32_t g_nextSingleZoneVoiceId = 1;

} // namespace

CInstMidiToVoices::CInstMidiToVoices(int16_t, CInstCustom* parent, platform::PointF position)
    : CMidiVoiceAllocator(kTypeId, parent, position,
                          {kSingleZoneRoles, kNameTextId, kHelpTextId, &g_nextSingleZoneVoiceId})
{
    m_oldestFirst.reserve(kSingleZoneVoiceRoom);
}

void CInstMidiToVoices::ResetVoiceIds()
{
    AudioEngineGuard lock;
    g_nextSingleZoneVoiceId = 1;
}

std::string CInstMidiToVoices::R2L_GetString(int32_t, int)
{
    return m_text;
}

const std::vector<CVoice*>& CInstMidiToVoices::FindVoicesOfNoteOldestFirst(int note)
{
    m_oldestFirst.clear();
    for (CVoice* voice : m_voices)
        if (voice->m_note == uint8_t(note))
            m_oldestFirst.push_back(voice);
    return m_oldestFirst;
}

void CInstMidiToVoices::NoteOn(int note, int velocity)
{
    if (velocity == 0)
    {
        NoteOff(note, 0);
        return;
    }
    SetHeld(note, true);
    AudioEngineGuard lock;
    if (CSynth* synth = GetSynth())
        synth->ResetMidiWakeFlag();

    // 64 bits wide, so that the increments below cannot overflow even from the largest 32-bit
    // input.
    int64_t maximum = IsInputLinked(kMaximumInput) ? ReadInt(kMaximumInput) : kUnlinkedMaximum;
    const bool repeatNewVoice = ReadBoolean(m_traits.roles.repeatNewVoice);
    const bool pedalRetrigger = ReadBoolean(m_traits.roles.pedalRetrigger);
    if (repeatNewVoice || (m_pedalDown && pedalRetrigger))
    {
        const std::vector<CVoice*>& sameNote = FindVoicesOfNoteOldestFirst(note);
        // The voice the new note would take plays this note already: nothing to end.
        const bool full = int64_t(m_voices.size()) >= maximum;
        if (!sameNote.empty() && !(full && m_voices.front()->m_note == uint8_t(note)))
        {
            for (const CVoice* voice : sameNote)
            {
                SendUpdate(voice->m_voiceId, note, 0, 0);
                // The ended voice still sits in the list, so the limit grows by one for it: with 4
                // voices of at most 4 and one of them, not the oldest, on this note, the limit
                // becomes 5 and a new voice fits.
                ++maximum;
            }
        }
    }

    if (int64_t(m_voices.size()) < maximum)
    {
        const int32_t voiceId = TakeVoiceId();
        AddVoice(voiceId, note, float(velocity), 0);
        SendNew(voiceId, note, velocity, 0);
        return;
    }
    // A maximum of 0 or less gets here with no voice to take.
    if (m_voices.empty())
        return;
    // The oldest voice whose key is up, or that plays this note already, is taken; when there is
    // none, the oldest voice of all.
    auto victimAt =
        std::find_if(m_voices.begin(), m_voices.end(),
                     [this, note](const CVoice* voice)
                     { return !IsHeld(voice->m_note) || voice->m_note == uint8_t(note); });
    CVoice* victim = victimAt != m_voices.end() ? *victimAt : m_voices.front();
    MoveToBack(victim);
    const int32_t oldNote = victim->m_note;
    const int32_t oldVelocity = int32_t(victim->m_velocity);
    // Only the note changes: the record keeps the velocity it was made with.
    victim->m_note = uint8_t(note);
    const bool remember = ReadBoolean(m_traits.roles.rememberStolen);
    const bool attack = ReadBoolean(m_traits.roles.stolenAttack);
    if (IsHeld(oldNote) && remember)
        m_stolenNotes.push_back({oldNote, oldVelocity & 0xFF, 0});
    SendAttackOrUpdate(attack, victim->m_voiceId, note, velocity, 0);
}

void CInstMidiToVoices::NoteOff(int note, int velocity)
{
    SetHeld(note, false);
    AudioEngineGuard lock;
    // Comes first, so that a voice freed below is not given back to the very key that was just
    // released.
    std::erase_if(m_stolenNotes, [note](const StolenNote& stolen) { return stolen.note == note; });
    // The loop walks a separate list, so MoveToFront can reorder m_voices meanwhile.
    for (CVoice* voice : FindVoicesOfNoteOldestFirst(note))
    {
        if (m_stolenNotes.empty())
        {
            SendRelease(voice->m_voiceId, note, velocity, 0);
            continue;
        }
        // The voice goes back to the note it was taken from, latest taken first.
        const StolenNote stolen = m_stolenNotes.back();
        m_stolenNotes.pop_back();
        MoveToFront(voice);
        voice->m_note = uint8_t(stolen.note);
        SendAttackOrUpdate(ReadBoolean(m_traits.roles.givenBackAttack), voice->m_voiceId,
                           stolen.note, stolen.velocity, 0);
    }
}

void CInstMidiToVoices::AllNotesOff()
{
    AudioEngineGuard lock;
    for (const CVoice* voice : m_voices)
    {
        if (IsHeld(voice->m_note))
            SendRelease(voice->m_voiceId, voice->m_note, 0, 0);
        else
            SendUpdate(voice->m_voiceId, voice->m_note, 0, 0);
    }
    // Both are emptied after the loop, because the choice of message above reads the held keys.
    m_stolenNotes.clear();
    m_heldNotes.fill(0);
}
