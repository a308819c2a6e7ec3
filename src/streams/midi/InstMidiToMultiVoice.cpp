/*
 * Plays notes on a limited set of voices, one voice for each zone whose note and velocity ranges
 * contain the note. The zone inputs fill m_zoneBounds, MatchZones picks the zones, and NoteOn
 * starts new voices up to the maximum and then takes over existing ones. A note that loses its
 * voice while its key is down can be remembered, and NoteOff gives a voice back to it. Notes and
 * the shared voice id counter are handled under the audio-engine lock.
 */
#include "streams/midi/InstMidiToMultiVoice.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "media/Voice.h"
#include "platform/Archive.h"

#include <algorithm>

namespace
{

// The input roles of the multi-zone component.
constexpr CMidiVoiceAllocator::InputRoles kMultiZoneRoles = {6, 7, 8, 9, 10};
// Stored files from this format version on carry the component's value.
constexpr int kStoredValueVersion = 111;
constexpr size_t kZoneRoom = 64;

// Changed under the audio-engine lock only.
int32_t g_nextMultiZoneVoiceId = 1;

} // namespace

CInstMidiToMultiVoice::CInstMidiToMultiVoice(int16_t, CInstCustom* parent,
                                             platform::PointF position)
    : CMidiVoiceAllocator(kTypeId, parent, position,
                          {kMultiZoneRoles, kNameTextId, kHelpTextId, &g_nextMultiZoneVoiceId})
{
    // Up to 64 matching zones fit without an allocation during NoteOn.
    m_matchedZones.reserve(kZoneRoom);
    RegisterForUpdateAfterLoad();
}

void CInstMidiToMultiVoice::ResetVoiceIds()
{
    // The counter is shared by the components of this class, so it is reset only under the lock.
    AudioEngineGuard lock;
    g_nextMultiZoneVoiceId = 1;
}

void CInstMidiToMultiVoice::Load(platform::Archive& archive, int version)
{
    // The value is read and thrown away, which leaves the archive at the start of the data that
    // follows.
    if (version >= kStoredValueVersion)
        archive.Get<int32_t>();
}

void CInstMidiToMultiVoice::Save(platform::Archive& archive)
{
    archive << kStoredValue;
}

void CInstMidiToMultiVoice::UpdateOutputs()
{
    for (int i = 0; i < kZoneInputCount; ++i)
        L2R_TriggerId(NewPassId(), kFirstZoneInput + i);
}

void CInstMidiToMultiVoice::L2R_TriggerId(int32_t passId, int index)
{
    const int zoneInput = index - kFirstZoneInput;
    if (zoneInput < 0 || zoneInput >= kZoneInputCount)
        return;
    CConnectorIn* input = GetInput(index);
    // The array is copied. Without an input or an array the bounds become empty, which lifts that
    // limit.
    const IntArray* values = input != nullptr ? input->GetIntArray(passId) : nullptr;
    if (values != nullptr)
        m_zoneBounds[size_t(zoneInput)] = *values;
    else
        m_zoneBounds[size_t(zoneInput)].clear();
    CountZones();
}

void CInstMidiToMultiVoice::CountZones()
{
    // The longest array sets the number of zones: lengths 3, 2, 0 and 0 give 3 zones, and the
    // missing elements set no limit.
    size_t count = 0;
    for (const std::vector<int32_t>& bounds : m_zoneBounds)
        count = std::max(count, bounds.size());
    m_zoneCount = int32_t(count);
}

// Returns a reference to a reused buffer that the next call overwrites. Without zones, zone 0
// matches any note; with zones, the result can be empty and the note then gets no voice.
const std::vector<int32_t>& CInstMidiToMultiVoice::MatchZones(int note, int velocity)
{
    m_matchedZones.clear();
    if (m_zoneCount == 0)
    {
        m_matchedZones.push_back(0);
        return m_matchedZones;
    }
    // A zone whose array has no element for it passes that test.
    auto within = [this](int bound, size_t zone, float value, bool lowest)
    {
        const std::vector<int32_t>& bounds = m_zoneBounds[size_t(bound)];
        if (zone >= bounds.size())
            return true;
        return lowest ? value >= float(bounds[zone]) : value <= float(bounds[zone]);
    };
    // Arrays 0 and 1 hold the lowest and highest note, 2 and 3 the lowest and highest velocity,
    // limits included. With lowest notes 0, 60 and highest notes 59, 127, note 60 fails zone 0 and
    // matches zone 1.
    for (size_t zone = 0; zone < size_t(m_zoneCount); ++zone)
        if (within(0, zone, float(note), true) && within(1, zone, float(note), false) &&
            within(2, zone, float(velocity), true) && within(3, zone, float(velocity), false))
            m_matchedZones.push_back(int32_t(zone));
    return m_matchedZones;
}

void CInstMidiToMultiVoice::NoteOn(int note, int velocity)
{
    // By MIDI convention a note-on with velocity 0 is a release.
    if (velocity == 0)
    {
        NoteOff(note, 0);
        return;
    }
    // A zone input that lost its link still holding data is emptied.
    for (int i = 0; i < kZoneInputCount; ++i)
    {
        if (!IsInputLinked(kFirstZoneInput + i) && !m_zoneBounds[size_t(i)].empty())
        {
            m_zoneBounds[size_t(i)].clear();
            CountZones();
        }
    }
    // Must come before the search for a voice to take over, which treats a voice whose key is not
    // held as free to take.
    SetHeld(note, true);
    AudioEngineGuard lock;
    if (CSynth* synth = GetSynth())
        synth->ResetMidiWakeFlag();

    int32_t maximum = ReadInt(kMaximumInput);
    const std::vector<int32_t>& matched = MatchZones(note, velocity);
    size_t nextZone = 0;
    const bool repeatNewVoice = ReadBoolean(m_traits.roles.repeatNewVoice);
    const bool pedalRetrigger = ReadBoolean(m_traits.roles.pedalRetrigger);

    // A repeated note: its voices are asked to end fast and make room for the new ones, unless
    // the oldest voices, which the new ones would take, all play this note already.
    if (repeatNewVoice || (m_pedalDown && pedalRetrigger))
    {
        const std::vector<CVoice*>& sameNote = FindVoicesOfNote(note);
        // The room counts every voice of the list against the maximum, as the single-zone
        // component does, not only the voices of this note.
        const size_t count = m_voices.size();
        if (!sameNote.empty())
        {
            const uint32_t room = uint32_t(maximum - int32_t(count));
            bool skip = false;
            if (uint32_t(matched.size()) > room)
            {
                // The number of oldest voices the new ones would take. With maximum 4, 4 voices
                // and 1 matching zone it is 4 - 4 + 1 = 1; if that oldest voice plays this note,
                // nothing is ended and it is left to the takeover below.
                const int64_t looked = std::min<int64_t>(
                    int64_t(count) - maximum + int64_t(matched.size()), int64_t(count));
                skip = std::all_of(
                    m_voices.begin(), m_voices.begin() + ptrdiff_t(std::max<int64_t>(looked, 0)),
                    [note](const CVoice* voice) { return voice->m_note == uint8_t(note); });
            }
            if (!skip)
            {
                for (CVoice* voice : sameNote)
                {
                    SendUpdate(voice->m_voiceId, note, 0, voice->m_tag);
                    // Each voice asked to end allows one more, as it still counts in m_voices.
                    // With maximum 4 and 4 voices, one of them on this note, the limit becomes 5
                    // and a new voice can start.
                    ++maximum;
                }
            }
        }
    }

    // nextZone carries on into the next loop: with 3 matching zones and room for 2 voices, the
    // third zone takes over a voice.
    while (int64_t(m_voices.size()) < maximum && nextZone < matched.size())
    {
        const int32_t zone = matched[nextZone++];
        const int32_t voiceId = TakeVoiceId();
        AddVoice(voiceId, note, float(velocity), zone);
        SendNew(voiceId, note, velocity, zone);
    }

    while (nextZone < matched.size() && !m_voices.empty())
    {
        const int32_t zone = matched[nextZone++];
        // The oldest voice whose key is up or that plays this note in this zone; else the
        // oldest.
        auto victimAt =
            std::find_if(m_voices.begin(), m_voices.end(),
                         [this, note, zone](const CVoice* voice) {
                             return !IsHeld(voice->m_note) ||
                                    (voice->m_note == uint8_t(note) && voice->m_tag == zone);
                         });
        CVoice* victim = victimAt != m_voices.end() ? *victimAt : m_voices.front();
        // Moved to the back, the voice counts as the newest, so the next zone looks at the others
        // first.
        MoveToBack(victim);
        const int32_t oldNote = victim->m_note;
        const int32_t oldVelocity = int32_t(victim->m_velocity);
        const int32_t oldTag = victim->m_tag;
        victim->m_note = uint8_t(note);
        victim->m_velocity = float(velocity);
        victim->m_tag = zone;
        const bool remember = ReadBoolean(m_traits.roles.rememberStolen);
        const bool attack = ReadBoolean(m_traits.roles.stolenAttack);
        // Only a note whose key is still down is remembered, from the values saved before the
        // voice was overwritten.
        if (IsHeld(oldNote) && remember)
            m_stolenNotes.push_back({oldNote, oldVelocity & 0xFF, oldTag});
        SendAttackOrUpdate(attack, victim->m_voiceId, note, velocity, zone);
    }
}

void CInstMidiToMultiVoice::NoteOff(int note, int velocity)
{
    SetHeld(note, false);
    AudioEngineGuard lock;
    // Done first, so that no voice goes back to the note being released. If 64 took the voice of
    // 60 and 60 is released first, its entry goes here, and releasing 64 then ends the voice.
    std::erase_if(m_stolenNotes, [note](const StolenNote& stolen) { return stolen.note == note; });
    const std::vector<CVoice*>& voices = FindVoicesOfNote(note);
    size_t next = 0;
    // The voices of the note go back to the notes they were taken from, latest taken first.
    for (; next < voices.size() && !m_stolenNotes.empty(); ++next)
    {
        const StolenNote stolen = m_stolenNotes.back();
        m_stolenNotes.pop_back();
        CVoice* voice = voices[next];
        // At the front the voice counts as the oldest again, so it is among the first to be taken
        // over.
        MoveToFront(voice);
        voice->m_note = uint8_t(stolen.note);
        voice->m_velocity = float(stolen.velocity);
        voice->m_tag = stolen.tag;
        SendAttackOrUpdate(ReadBoolean(m_traits.roles.givenBackAttack), voice->m_voiceId,
                           stolen.note, stolen.velocity, stolen.tag);
    }
    // Voices left without a remembered note to return to are released.
    for (; next < voices.size(); ++next)
        SendRelease(voices[next]->m_voiceId, note, velocity, voices[next]->m_tag);
}

void CInstMidiToMultiVoice::AllNotesOff()
{
    AudioEngineGuard lock;
    for (const CVoice* voice : m_voices)
        SendRelease(voice->m_voiceId, voice->m_note, 0, 0);
    // With no remembered notes left, a later NoteOff cannot bring one of them back.
    m_stolenNotes.clear();
    m_heldNotes.fill(0);
}
