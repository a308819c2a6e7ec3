/*
 * Turns incoming MIDI into calls of the derived class's NoteOn, NoteOff and AllNotesOff, and keeps
 * the voice records that those calls work on. Note-offs that arrive under the sustain pedal wait
 * in a queue until the pedal goes up or, with the retrigger input on, until their key is struck
 * again. Records move between two lists: AddVoice takes one from the spare list into m_voices,
 * ReleaseVoice and ResetVoices put it back, and the destructor frees both lists. While registered
 * as a pre-compile listener, the component drops its voices on a rebuild.
 */
#include "streams/midi/MidiVoiceAllocator.h"

#include "engine/AudioEngineLock.h"
#include "engine/MidiMessage.h"
#include "engine/MidiStatus.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "media/Voice.h"
#include "platform/StringTable.h"

#include <algorithm>

namespace
{

constexpr int kSustainPedal = 64;
constexpr int kAllNotesOff = 123;
// Controller values from this on hold the pedal down.
constexpr int kPedalDownFrom = 64;

// Room reserved, so that playing allocates nothing in the usual case.
constexpr size_t kAllocatorVoiceRoom = 256;
constexpr size_t kStolenRoom = 128;
constexpr size_t kDeferredRoom = 256;

} // namespace

CMidiVoiceAllocator::CMidiVoiceAllocator(int16_t typeCode, CInstCustom* parent,
                                         platform::PointF position, const ClassTraits& traits)
    : CInst(typeCode, parent, position), IPreCompileListener(CInst::GetSynth()), m_traits(traits)
{
    m_voices.reserve(kAllocatorVoiceRoom);
    m_noteVoices.reserve(kAllocatorVoiceRoom);
    m_spareRecords.reserve(kAllocatorVoiceRoom);
    m_stolenNotes.reserve(kStolenRoom);
    m_deferredNoteOffs.reserve(kDeferredRoom);
    IPreCompileListener::Register();
}

CMidiVoiceAllocator::~CMidiVoiceAllocator()
{
    // ResetVoices only moves the records to the spare list; the loops below then delete each
    // record once, whichever list holds it.
    if (GetSynth() != nullptr)
    {
        ResetVoices();
        IPreCompileListener::Unregister();
    }
    AudioEngineGuard lock;
    for (CVoice* voice : m_voices)
        delete voice;
    for (CVoice* voice : m_spareRecords)
        delete voice;
    m_voices.clear();
    m_spareRecords.clear();
}

std::string CMidiVoiceAllocator::GetName()
{
    return platform::LoadResourceString(unsigned(m_traits.nameTextId));
}

std::string CMidiVoiceAllocator::GetHelpText()
{
    return platform::LoadResourceString(unsigned(m_traits.helpTextId));
}

void CMidiVoiceAllocator::Detach()
{
    CInst::Detach();
    OnDetach();
}

void CMidiVoiceAllocator::Attach()
{
    CInst::Attach();
    OnAttach();
}

void CMidiVoiceAllocator::OnDetach()
{
    CInst::OnDetach();
    if (GetSynth() == nullptr)
        return;
    ResetVoices();
    IPreCompileListener::Unregister();
}

void CMidiVoiceAllocator::OnAttach()
{
    IPreCompileListener::Register();
}

void CMidiVoiceAllocator::L2R_MidiEvent(int32_t, const CMidiMessage& message, int)
{
    const int type = message.GetType();
    const int data1 = message.GetData1();
    const int data2 = message.GetData2();
    if (type == kMidiControlChange)
    {
        if (data1 == kSustainPedal)
        {
            const bool down = data2 >= kPedalDownFrom;
            // A second pedal-down lets the pedal go as an up does.
            if (down && !m_pedalDown)
            {
                m_pedalDown = true;
            }
            else if (m_pedalDown)
            {
                m_pedalDown = false;
                PlayDeferredNoteOffs();
            }
        }
        else if (data1 == kAllNotesOff)
        {
            AllNotesOff();
        }
        return;
    }
    if (message.IsNoteOff())
    {
        // The derived NoteOff is not called yet, so CInstMidiToVoices goes on counting the key as
        // held.
        if (m_pedalDown)
            m_deferredNoteOffs.push_back({kMidiNoteOff | message.GetChannel(), data1, data2});
        else
            NoteOff(data1, data2);
        return;
    }
    if (type != kMidiNoteOn)
        return;
    if (m_pedalDown && ReadBoolean(m_traits.roles.pedalRetrigger))
    {
        // The key's held-back note-offs end its notes before the key starts again.
        for (size_t i = 0; i < m_deferredNoteOffs.size();)
        {
            const DeferredNoteOff noteOff = m_deferredNoteOffs[i];
            if (noteOff.data1 != data1)
            {
                ++i;
                continue;
            }
            NoteOff(noteOff.data1, noteOff.data2);
            // The next entry slides into place i, so i stays as it is: with note-offs for 60, 64
            // and 60 held back and key 60 struck, both 60s are played and only 64 remains.
            m_deferredNoteOffs.erase(m_deferredNoteOffs.begin() + ptrdiff_t(i));
        }
    }
    NoteOn(data1, data2);
}

void CMidiVoiceAllocator::L2R_MidiAllNotesOff(int32_t, int)
{
    AllNotesOff();
}

void CMidiVoiceAllocator::PlayDeferredNoteOffs()
{
    while (!m_deferredNoteOffs.empty())
    {
        // Taken off the queue before it is played, oldest first, so notes end in the order their
        // note-offs arrived.
        const DeferredNoteOff noteOff = m_deferredNoteOffs.front();
        m_deferredNoteOffs.erase(m_deferredNoteOffs.begin());
        NoteOff(noteOff.data1, noteOff.data2);
    }
}

void CMidiVoiceAllocator::OnPreCompile()
{
    ResetVoices();
}

// An id that is not in the list, for instance one from before a ResetVoices, is ignored. The
// record is kept for AddVoice instead of being deleted.
void CMidiVoiceAllocator::ReleaseVoice(int32_t voiceId)
{
    AudioEngineGuard lock;
    auto found =
        std::find_if(m_voices.begin(), m_voices.end(),
                     [voiceId](const CVoice* voice) { return voice->m_voiceId == voiceId; });
    if (found == m_voices.end())
        return;
    m_spareRecords.push_back(*found);
    m_voices.erase(found);
}

// The pedal state and the held-back note-offs are left as they are.
void CMidiVoiceAllocator::ResetVoices()
{
    AudioEngineGuard lock;
    m_spareRecords.insert(m_spareRecords.end(), m_voices.begin(), m_voices.end());
    m_voices.clear();
    m_stolenNotes.clear();
    m_heldNotes.fill(0);
}

int32_t CMidiVoiceAllocator::ReadInt(int index)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr ? input->GetInt(NewPassId()) : 0;
}

bool CMidiVoiceAllocator::ReadBoolean(int index)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr && input->GetBoolean(NewPassId());
}

// Of the four messages only this one passes the component itself, as the IVoices through which the
// end of the voice can be reported to ReleaseVoice.
void CMidiVoiceAllocator::SendNew(int32_t voiceId, int pitch, int velocity, int32_t tag)
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_VoiceNew(NewPassId(), voiceId, pitch, velocity, tag, this);
}

void CMidiVoiceAllocator::SendAttack(int32_t voiceId, int pitch, int velocity, int32_t tag)
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_VoiceAttack(NewPassId(), voiceId, pitch, velocity, tag);
}

void CMidiVoiceAllocator::SendUpdate(int32_t voiceId, int pitch, int velocity, int32_t tag)
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_VoiceUpdate(NewPassId(), voiceId, pitch, velocity, tag);
}

void CMidiVoiceAllocator::SendRelease(int32_t voiceId, int pitch, int velocity, int32_t tag)
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_VoiceRelease(NewPassId(), voiceId, pitch, velocity, tag);
}

void CMidiVoiceAllocator::SendAttackOrUpdate(bool attack, int32_t voiceId, int pitch, int velocity,
                                             int32_t tag)
{
    if (attack)
        SendAttack(voiceId, pitch, velocity, tag);
    else
        SendUpdate(voiceId, pitch, velocity, tag);
}

// A reused record is overwritten as a whole, so nothing of the ended voice carries over.
CVoice* CMidiVoiceAllocator::AddVoice(int32_t voiceId, int note, float velocity, int32_t tag)
{
    CVoice* voice = nullptr;
    if (m_spareRecords.empty())
    {
        voice = new CVoice(voiceId, note, velocity, 0.0f, tag);
    }
    else
    {
        voice = m_spareRecords.back();
        m_spareRecords.pop_back();
        *voice = CVoice(voiceId, note, velocity, 0.0f, tag);
    }
    m_voices.push_back(voice);
    return voice;
}

// The list runs oldest first, so walking it backwards gives the newest first. The answer is a
// separate vector of pointers: m_voices may be reordered while it is read, but a nested call would
// overwrite it.
const std::vector<CVoice*>& CMidiVoiceAllocator::FindVoicesOfNote(int note)
{
    std::vector<CVoice*>& found = m_noteVoices;
    found.clear();
    for (auto voice = m_voices.rbegin(); voice != m_voices.rend(); ++voice)
        if ((*voice)->m_note == uint8_t(note))
            found.push_back(*voice);
    return found;
}

// Gives the list's size for a voice that is not in it, which the two Move methods take as nothing
// to do.
size_t CMidiVoiceAllocator::IndexOf(const CVoice* voice) const
{
    return size_t(std::find(m_voices.begin(), m_voices.end(), voice) - m_voices.begin());
}

void CMidiVoiceAllocator::MoveToBack(CVoice* voice)
{
    // Rotating only the part from the voice on keeps the order of the others: A B C D with B moved
    // becomes A C D B.
    const size_t index = IndexOf(voice);
    if (index < m_voices.size())
        std::rotate(m_voices.begin() + ptrdiff_t(index), m_voices.begin() + ptrdiff_t(index) + 1,
                    m_voices.end());
}

void CMidiVoiceAllocator::MoveToFront(CVoice* voice)
{
    // Here the part up to the voice is rotated: A B C D with C moved becomes C A B D.
    const size_t index = IndexOf(voice);
    if (index < m_voices.size())
        std::rotate(m_voices.begin(), m_voices.begin() + ptrdiff_t(index),
                    m_voices.begin() + ptrdiff_t(index) + 1);
}
