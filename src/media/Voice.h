#pragma once
// The record that a MIDI-to-voices component keeps per voice it has made: the voice's id, the
// note and velocity it plays and its tag (the zone it belongs to).

#include <cstdint>

class CVoice
{
public:
    CVoice(int32_t voiceId, int note, float velocity, float second, int32_t tag)
        : m_voiceId(voiceId), m_note(uint8_t(note)), m_velocity(velocity), m_second(second),
          m_tag(tag)
    {
    }

    int32_t m_voiceId;
    int32_t m_note; // read and written as a byte
    float m_velocity;
    float m_second;
    int32_t m_tag;
    uint8_t m_active = 1;
};
