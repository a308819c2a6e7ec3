#pragma once
// The one value type for MIDI data: channel and system messages, SysEx blocks and the meta
// events of MIDI files. It owns a byte buffer whose length follows from the status byte.

#include <cstdint>
#include <string>

class CMidiMessage
{
public:
    CMidiMessage() = default;
    CMidiMessage(const CMidiMessage& other);
    CMidiMessage(CMidiMessage&& other) noexcept;
    CMidiMessage& operator=(const CMidiMessage& other);
    CMidiMessage& operator=(CMidiMessage&& other) noexcept;
    ~CMidiMessage();

    // Status, data 1, data 2 (low 8 bits each, not masked to 7); empty for a status below 0x80.
    static CMidiMessage FromShortMessage(int status, int data1, int data2);
    // A packed driver message: status in the lowest byte, then data 1 and data 2; empty for 0.
    static CMidiMessage FromPackedMessage(uint32_t packed);
    // With copy, the bytes go through the length rule. Without, the message takes over the
    // buffer (allocated with new uint8_t[]) and its count as they are.
    static CMidiMessage FromBytes(uint8_t* bytes, uint32_t count, bool copy);
    static CMidiMessage FromBytes(const uint8_t* bytes, uint32_t count);
    // Pairs of hexadecimal digits; plain data becomes a SysEx block (0xF0 put in front, 0xF7
    // appended).
    static CMidiMessage FromHexString(const std::string& text);

    bool IsEmpty() const { return !m_bytes || m_length == 0; }
    // The status byte from 0xF0 up, else the status with its channel bits cleared; 0 when empty.
    uint8_t GetType() const;
    bool IsType(int type) const;
    // A note-on with a velocity above 0.
    bool IsNoteOn() const;
    // A note-off, or a note-on with velocity 0, which ends a note as well.
    bool IsNoteOff() const;
    int GetChannel() const;
    int GetData1() const;
    int GetData2() const;
    // The byte at index; 0 beyond the message.
    uint8_t GetByte(uint32_t index) const;
    bool IsSysEx() const;
    bool IsSystemCommonOrRealTime() const;
    // "%02X" per byte, no separators.
    std::string ToHexString() const;
    // The text of a meta event longer than 3 bytes: the bytes from the fourth on.
    std::string GetMetaText() const;

    // The length rule: the message's length follows from the first byte; bytes beyond count
    // are zero. Used by the constructors.
    void SetBytes(const uint8_t* bytes, uint32_t count);

    // Open to readers: the bytes (null when empty) and their number.
    uint8_t* m_bytes = nullptr;
    uint32_t m_length = 0;

private:
    void Clear();
};
