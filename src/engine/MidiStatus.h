#pragma once
// The length of a MIDI message from its status byte. Header only and free of dependencies: the
// command-line host's MIDI file reader uses it too.

#include <cstdint>

// Kinds of channel messages (the status with its channel bits cleared) and the system
// exclusive bytes.
inline constexpr uint8_t kMidiNoteOff = 0x80;
inline constexpr uint8_t kMidiNoteOn = 0x90;
inline constexpr uint8_t kMidiKeyPressure = 0xA0;
inline constexpr uint8_t kMidiControlChange = 0xB0;
inline constexpr uint8_t kMidiProgramChange = 0xC0;
inline constexpr uint8_t kMidiChannelPressure = 0xD0;
inline constexpr uint8_t kMidiPitchBend = 0xE0;
inline constexpr uint8_t kMidiSysExStart = 0xF0;
inline constexpr uint8_t kMidiSysExEnd = 0xF7;
// The controller that silences every sound; it wakes the engine for MIDI.
inline constexpr int kMidiAllSoundOff = 120;

// System exclusive (0xF0, 0xF7) and meta events (0xFF): the length follows from their bytes.
inline constexpr uint32_t kMidiVariableLength = ~uint32_t(0);

// Bytes of a message with the status, the status included; kMidiVariableLength for the
// statuses above, 0 for a data byte and the undefined 0xF4, 0xF5, 0xF9 and 0xFD.
constexpr uint32_t MidiStatusLength(uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xC0 || (status >= 0xE0 && status < 0xF0))
        return 3;
    if (status < 0xE0)
        return 2;
    switch (status)
    {
    case 0xF0:
    case 0xF7:
    case 0xFF:
        return kMidiVariableLength;
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
        return 1;
    default:
        return 0;
    }
}
