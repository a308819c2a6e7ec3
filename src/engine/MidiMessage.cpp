/*
 * Builds MIDI messages from raw bytes, packed driver words and hexadecimal text, and answers
 * questions about them. The factories fill an empty message through SetBytes, which lets
 * MessageLength decide how many bytes the message has; FromBytes without copy skips that and
 * adopts the caller's buffer. Each message owns its array alone: copies allocate anew, moves leave
 * the source empty, and Clear frees it. The readers check the length before they index, so an
 * empty or short message reads as 0 or as empty text.
 */
#include "engine/MidiMessage.h"

#include "engine/MidiStatus.h"
#include "platform/Text.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{

// The length of a message from its first byte and the bytes available; 0 for none.
uint32_t MessageLength(const uint8_t* bytes, uint32_t count)
{
    // Reads the first byte unchecked, so the caller must pass at least one; SetBytes returns
    // before this when count is 0.
    const uint8_t status = bytes[0];
    const uint32_t length = MidiStatusLength(status);
    if (length != kMidiVariableLength)
        return length;
    // FF 03 04 and four bytes of text give 4 + 3 = 7. With no length byte at hand the 0xFF stands
    // alone, one byte long.
    if (status == 0xFF)
    {
        // A meta event: type byte, one length byte, then the data.
        return count <= 2 ? 1 : static_cast<uint32_t>(bytes[2]) + 3;
    }
    // 0xF0 and 0xF7: up to and including the first 0xF7 after the first byte, else all given.
    for (uint32_t i = 1; i < count; ++i)
        if (bytes[i] == 0xF7)
            return i + 1;
    return count;
}

} // namespace

CMidiMessage::CMidiMessage(const CMidiMessage& other)
{
    if (!other.IsEmpty())
    {
        m_bytes = new uint8_t[other.m_length];
        std::memcpy(m_bytes, other.m_bytes, other.m_length);
        m_length = other.m_length;
    }
}

CMidiMessage::CMidiMessage(CMidiMessage&& other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr)), m_length(std::exchange(other.m_length, 0))
{
}

CMidiMessage& CMidiMessage::operator=(const CMidiMessage& other)
{
    if (this != &other)
    {
        // The copy is complete before the old buffer is touched, so a failed allocation leaves
        // this message as it was.
        CMidiMessage copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CMidiMessage& CMidiMessage::operator=(CMidiMessage&& other) noexcept
{
    // Without this test a self-move would free the buffer and end up empty.
    if (this != &other)
    {
        Clear();
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_length = std::exchange(other.m_length, 0);
    }
    return *this;
}

CMidiMessage::~CMidiMessage()
{
    Clear();
}

void CMidiMessage::Clear()
{
    delete[] m_bytes;
    // Both fields are reset because SetBytes may return right after Clear, and the destructor runs
    // Clear again.
    m_bytes = nullptr;
    m_length = 0;
}

void CMidiMessage::SetBytes(const uint8_t* bytes, uint32_t count)
{
    // The old buffer goes before the new bytes are read, so bytes must not point into this
    // message.
    Clear();
    if (!bytes || count == 0)
        return;
    uint32_t length = MessageLength(bytes, count);
    if (length == 0)
        return;
    // Bytes the status implies but the caller did not give are zero.
    m_bytes = new uint8_t[length]();
    // The shorter length wins: 90 3C alone makes three bytes with the last 0, while C0 05 07 keeps
    // two.
    std::memcpy(m_bytes, bytes, length < count ? length : count);
    m_length = length;
}

CMidiMessage CMidiMessage::FromShortMessage(int status, int data1, int data2)
{
    CMidiMessage message;
    if ((status & 0xFF) < 0x80)
        return message;
    // Four bytes are offered and the status picks how many stay: 0x90 keeps three, 0xC0 two.
    const uint8_t bytes[4] = {static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                              static_cast<uint8_t>(data2), 0};
    message.SetBytes(bytes, 4);
    return message;
}

CMidiMessage CMidiMessage::FromPackedMessage(uint32_t packed)
{
    CMidiMessage message;
    if (packed == 0)
        return message;
    // 0x00403C90 unpacks to 90 3C 40 00, of which the status 0x90 keeps the first three.
    const uint8_t bytes[4] = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                              static_cast<uint8_t>(packed >> 16),
                              static_cast<uint8_t>(packed >> 24)};
    message.SetBytes(bytes, 4);
    return message;
}

CMidiMessage CMidiMessage::FromBytes(uint8_t* bytes, uint32_t count, bool copy)
{
    CMidiMessage message;
    if (copy)
        message.SetBytes(bytes, count);
    else
    {
        // Neither length nor content is checked here, so the message may be shorter than its
        // status implies. Clear later releases the buffer with delete[].
        message.m_bytes = bytes;
        message.m_length = count;
    }
    return message;
}

CMidiMessage CMidiMessage::FromBytes(const uint8_t* bytes, uint32_t count)
{
    CMidiMessage message;
    message.SetBytes(bytes, count);
    return message;
}

CMidiMessage CMidiMessage::FromHexString(const std::string& text)
{
    std::vector<uint8_t> bytes;
    // An odd last character is ignored. Blanks count as characters of a pair: "43 10" splits into
    // "43" and " 1", giving 0x43 and 0x01.
    const size_t pairs = text.size() / 2;
    for (size_t i = 0; i < pairs; ++i)
    {
        // As "%X" reads a pair: leading blanks skipped, digits up to the first non-digit. A
        // pair without a digit stands as 0.
        const char pair[2] = {text[2 * i], text[2 * i + 1]};
        size_t at = 0;
        while (at < 2 && (pair[at] == ' ' || pair[at] == '\t' || pair[at] == '\n' ||
                          pair[at] == '\r' || pair[at] == '\v' || pair[at] == '\f'))
            ++at;
        int value = 0;
        for (; at < 2 && platform::HexDigitValue(pair[at]) >= 0; ++at)
            value = value * 16 + platform::HexDigitValue(pair[at]);
        bytes.push_back(static_cast<uint8_t>(value));
    }
    // "4310" becomes F0 43 10 here and gains its F7 below, which is why the front byte is tested
    // again after the insertion.
    if (!bytes.empty() && bytes[0] < 0x80)
        bytes.insert(bytes.begin(), 0xF0);
    if (!bytes.empty() && bytes.front() == 0xF0 && bytes.back() != 0xF7)
        bytes.push_back(0xF7);
    CMidiMessage message;
    message.SetBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return message;
}

uint8_t CMidiMessage::GetType() const
{
    if (IsEmpty())
        return 0;
    uint8_t status = m_bytes[0];
    // 0x93 gives 0x90. From 0xF0 up the low four bits belong to the status itself and must stay.
    return status >= 0xF0 ? status : static_cast<uint8_t>(status & 0xF0);
}

bool CMidiMessage::IsType(int type) const
{
    return GetType() == static_cast<uint8_t>(type);
}

bool CMidiMessage::IsNoteOn() const
{
    // GetData2 answers 0 for a missing third byte, so a note-on cut short counts as a note-off.
    return GetType() == kMidiNoteOn && GetData2() > 0;
}

bool CMidiMessage::IsNoteOff() const
{
    const uint8_t type = GetType();
    return type == kMidiNoteOff || (type == kMidiNoteOn && GetData2() == 0);
}

int CMidiMessage::GetChannel() const
{
    return !IsEmpty() && m_bytes[0] < 0xF0 ? m_bytes[0] & 0x0F : 0;
}

int CMidiMessage::GetData1() const
{
    return !IsEmpty() && m_bytes[0] < 0xF0 && m_length > 1 ? m_bytes[1] : 0;
}

int CMidiMessage::GetData2() const
{
    return !IsEmpty() && m_bytes[0] < 0xF0 && m_length > 2 ? m_bytes[2] : 0;
}

uint8_t CMidiMessage::GetByte(uint32_t index) const
{
    return !IsEmpty() && index < m_length ? m_bytes[index] : 0;
}

bool CMidiMessage::IsSysEx() const
{
    uint8_t type = GetType();
    return type == 0xF0 || type == 0xF7;
}

bool CMidiMessage::IsSystemCommonOrRealTime() const
{
    if (IsEmpty() || m_bytes[0] < 0xF0 || IsSysEx())
        return false;
    // A lone 0xFF is the system reset; with more bytes it is a meta event.
    return !(m_bytes[0] == 0xFF && m_length > 1);
}

std::string CMidiMessage::ToHexString() const
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    if (IsEmpty())
        return text;
    text.reserve(m_length * 2);
    for (uint32_t i = 0; i < m_length; ++i)
    {
        text += kHex[m_bytes[i] >> 4];
        text += kHex[m_bytes[i] & 15];
    }
    return text;
}

std::string CMidiMessage::GetMetaText() const
{
    // The first three bytes are 0xFF, the type and the length, so text needs a fourth.
    if (GetType() != 0xFF || m_length <= 3)
        return {};
    return std::string(reinterpret_cast<const char*>(m_bytes + 3), m_length - 3);
}
