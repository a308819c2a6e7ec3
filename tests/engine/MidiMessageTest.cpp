/*
 * Pins down how CMidiMessage takes the length of a message from its first byte, and how messages
 * are built, copied, printed and queried. Many tests go through Copied, which hands a byte list to
 * FromBytes in copying mode, and then compare MessageBytes, which turns the message back into a
 * vector. Input that starts with no usable status gives an empty message instead of an error, so
 * emptiness is checked along with the bytes. The tests share no state, and their order does not
 * matter.
 */
#include "engine/MidiMessage.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// An empty message can hold a null m_bytes, so it is answered before the pointer is used.
std::vector<uint8_t> MessageBytes(const CMidiMessage& message)
{
    if (message.IsEmpty())
        return {};
    return std::vector<uint8_t>(message.m_bytes, message.m_bytes + message.m_length);
}

// The vector is gone when this returns, so the message must be told to copy; with false it would
// keep a pointer to freed memory.
CMidiMessage Copied(std::vector<uint8_t> bytes)
{
    return CMidiMessage::FromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
}

} // namespace

TEST(MidiMessage, LengthOfEveryStatusByte)
{
    // Given four bytes after the status (no 0xF7 among them), each status takes the length
    // its kind has.
    for (int status = 0; status < 256; ++status)
    {
        // The 0x02 matters for status 0xFF: three leading bytes plus two of data make 5. For other
        // statuses it is just a data byte.
        std::vector<uint8_t> given = {static_cast<uint8_t>(status), 0x10, 0x02, 0x30, 0x40};
        uint32_t expected;
        // Bytes below 0x80 are data, not statuses, and the four system values named here start no
        // message, so both give an empty one.
        if (status < 0x80 || status == 0xF4 || status == 0xF5 || status == 0xF9 || status == 0xFD)
            expected = 0;
        else if (status < 0xC0 || (status >= 0xE0 && status < 0xF0) || status == 0xF2)
            expected = 3;
        else if (status < 0xE0 || status == 0xF1 || status == 0xF3)
            expected = 2;
        else if (status == 0xF0 || status == 0xF7)
            expected = 5;
        else if (status == 0xFF)
            expected = 2 + 3; // the third byte is the meta event's data length
        else
            expected = 1;
        CMidiMessage message = Copied(given);
        EXPECT_EQ(message.m_length, expected) << std::hex << status;
        EXPECT_EQ(message.IsEmpty(), expected == 0) << std::hex << status;
        // An empty message has no first byte to compare.
        if (expected)
        {
            EXPECT_EQ(message.m_bytes[0], status);
        }
    }
}

TEST(MidiMessage, SysExEndsAtTheFirstF7)
{
    // The first 0xF7 is at index 9, so 10 bytes belong to the message and the two after it are
    // left out.
    std::vector<uint8_t> bytes = {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 0xF7, 9, 0xF7};
    EXPECT_EQ(Copied(bytes).m_length, 10u);
    // With both end marks overwritten nothing closes the message, and it runs to the end of the 12
    // given bytes.
    bytes[9] = 0x10;
    bytes[11] = 0x11;
    EXPECT_EQ(Copied(bytes).m_length, 12u);
    // An 0xF7 status looks for its end from the second byte on.
    EXPECT_EQ(Copied({0xF7, 0xF7}).m_length, 2u);
    // Nothing follows the status, so there is no end to find and the message is that one byte.
    EXPECT_EQ(Copied({0xF7}).m_length, 1u);
}

TEST(MidiMessage, BytesBeyondTheCountAreZero)
{
    // A note needs three bytes but two are given; the length stays 3 and the missing one is filled
    // with zero.
    std::vector<uint8_t> given = {0x90, 0x3C};
    CMidiMessage note = Copied(given);
    EXPECT_EQ(MessageBytes(note), (std::vector<uint8_t>{0x90, 0x3C, 0x00}));
    // The data length 5 asks for 3 + 5 = 8 bytes. Four are given, so four zeros follow.
    CMidiMessage meta = Copied({0xFF, 0x03, 0x05, 'a'});
    EXPECT_EQ(MessageBytes(meta), (std::vector<uint8_t>{0xFF, 0x03, 0x05, 'a', 0, 0, 0, 0}));
    // Without a length byte, 0xFF is taken as a message of one byte and the 0x2F is dropped.
    EXPECT_EQ(MessageBytes(Copied({0xFF, 0x2F})), (std::vector<uint8_t>{0xFF}));
}

TEST(MidiMessage, FromShortMessage)
{
    EXPECT_TRUE(CMidiMessage::FromShortMessage(0x7F, 1, 2).IsEmpty());
    // Status 0xC5 has one data byte, so the second argument, 99, is dropped.
    EXPECT_EQ(MessageBytes(CMidiMessage::FromShortMessage(0xC5, 10, 99)),
              (std::vector<uint8_t>{0xC5, 0x0A}));
    // Data above 0x7F is kept as given: 200 comes back as 0xC8.
    EXPECT_EQ(MessageBytes(CMidiMessage::FromShortMessage(0x90, 60, 200)),
              (std::vector<uint8_t>{0x90, 0x3C, 0xC8}));
    // Only the low byte of the status counts, so 0x1F8 becomes 0xF8.
    EXPECT_EQ(MessageBytes(CMidiMessage::FromShortMessage(0x1F8, 0, 0)),
              (std::vector<uint8_t>{0xF8}));
}

TEST(MidiMessage, FromPackedMessage)
{
    // The status is the lowest byte and the data bytes follow upwards: 0x90, 0x3C, 0x64.
    EXPECT_EQ(MessageBytes(CMidiMessage::FromPackedMessage(0x643C90)),
              (std::vector<uint8_t>{0x90, 0x3C, 0x64}));
    EXPECT_TRUE(CMidiMessage::FromPackedMessage(0).IsEmpty());
    EXPECT_TRUE(CMidiMessage::FromPackedMessage(0x643C10).IsEmpty());
}

TEST(MidiMessage, FromBytesWithoutCopyTakesTheBufferAsItIs)
{
    uint8_t* buffer = new uint8_t[5]{0x10, 0x20, 0x30, 0x40, 0x50};
    // Without copying, the length rules are not applied. A copy starting with 0x10 would be empty,
    // yet here all 5 bytes stay.
    CMidiMessage message = CMidiMessage::FromBytes(buffer, 5, false);
    EXPECT_EQ(message.m_bytes, buffer);
    EXPECT_EQ(message.m_length, 5u);
    EXPECT_EQ(message.GetType(), 0x10);
    // A null pointer gives an empty message even though the count says 3.
    EXPECT_TRUE(CMidiMessage::FromBytes(static_cast<uint8_t*>(nullptr), 3, true).IsEmpty());
    EXPECT_TRUE(Copied({}).IsEmpty());
}

TEST(MidiMessage, CopiesOwnTheirBytes)
{
    CMidiMessage original = CMidiMessage::FromShortMessage(0x90, 1, 2);
    CMidiMessage copy(original);
    EXPECT_NE(copy.m_bytes, original.m_bytes);
    EXPECT_EQ(MessageBytes(copy), MessageBytes(original));
    // The target already holds bytes of another length, so the assignment has to replace both
    // buffer and length.
    CMidiMessage assigned = CMidiMessage::FromHexString("F0010203");
    assigned = original;
    EXPECT_EQ(MessageBytes(assigned), MessageBytes(original));
    CMidiMessage& self = assigned;
    // Assigning a message to itself must keep its bytes; freeing the old buffer before copying
    // would lose them.
    assigned = self;
    EXPECT_EQ(MessageBytes(assigned), MessageBytes(original));
    assigned = CMidiMessage();
    EXPECT_TRUE(assigned.IsEmpty());
    CMidiMessage fromEmpty(assigned);
    EXPECT_TRUE(fromEmpty.IsEmpty());
    EXPECT_EQ(fromEmpty.m_bytes, nullptr);
}

// Text whose first pair is below 0x80 is read as the inside of a SysEx message: 0xF0 goes in front
// and 0xF7 at the end. An 0xF7 missing after 0xF0 is added, digits after the message are dropped,
// and a character that is no hex digit does not make the text fail. Output is in upper case.
TEST(MidiMessage, HexTextInAndOut)
{
    struct Case
    {
        const char* text;
        std::vector<uint8_t> bytes;
        const char* hex;
    } cases[] = {
        {"903C64", {0x90, 0x3C, 0x64}, "903C64"},
        {"903c64", {0x90, 0x3C, 0x64}, "903C64"},
        {"4300", {0xF0, 0x43, 0x00, 0xF7}, "F04300F7"},
        {"F04300F7112233", {0xF0, 0x43, 0x00, 0xF7}, "F04300F7"},
        {"F07E", {0xF0, 0x7E, 0xF7}, "F07EF7"},
        {"903C645", {0x90, 0x3C, 0x64}, "903C64"},
        {"", {}, ""},
        {"9", {}, ""},
        // Pairs " 9", " 3" and "C " (reading stops at the blank); the odd "4" is ignored.
        {" 9 3C 4", {0xF0, 0x09, 0x03, 0x0C, 0xF7}, "F009030CF7"},
        {"zz3C", {0xF0, 0x00, 0x3C, 0xF7}, "F0003CF7"},
        {"F8", {0xF8}, "F8"},
        {"F4", {}, ""},
    };
    for (const Case& c : cases)
    {
        CMidiMessage message = CMidiMessage::FromHexString(c.text);
        EXPECT_EQ(MessageBytes(message), c.bytes) << c.text;
        EXPECT_EQ(message.ToHexString(), c.hex) << c.text;
    }
}

TEST(MidiMessage, TypeChannelAndData)
{
    CMidiMessage note = Copied({0x95, 0x3C, 0x64});
    EXPECT_EQ(note.GetType(), 0x90);
    EXPECT_TRUE(note.IsType(0x90));
    // Only the low byte of the argument is compared, so 0x190 matches like 0x90. The channel bits
    // are not masked off, which is why 0x95 does not match.
    EXPECT_TRUE(note.IsType(0x190));
    EXPECT_FALSE(note.IsType(0x95));
    EXPECT_EQ(note.GetChannel(), 5);
    EXPECT_EQ(note.GetData1(), 0x3C);
    EXPECT_EQ(note.GetData2(), 0x64);

    CMidiMessage clock = Copied({0xF8});
    EXPECT_TRUE(clock.IsType(0xF8));
    // From 0xF0 up the low four bits are part of the type, not a channel.
    EXPECT_FALSE(clock.IsType(0xF0));

    CMidiMessage empty;
    EXPECT_TRUE(empty.IsType(0));
    EXPECT_FALSE(empty.IsType(0x90));
    EXPECT_EQ(empty.GetType(), 0);
    EXPECT_EQ(empty.GetChannel(), 0);

    // The message does hold 0x10 and 0x20, but the channel and data getters answer 0 for this
    // system message; GetByte reads bytes by position.
    CMidiMessage songPosition = Copied({0xF2, 0x10, 0x20});
    EXPECT_EQ(songPosition.GetChannel(), 0);
    EXPECT_EQ(songPosition.GetData1(), 0);
    EXPECT_EQ(songPosition.GetData2(), 0);

    CMidiMessage program = Copied({0xC3, 0x05});
    EXPECT_EQ(program.GetData1(), 5);
    EXPECT_EQ(program.GetData2(), 0);
}

TEST(MidiMessage, GetByteIsZeroBeyondTheMessage)
{
    // The 9 is dropped because 0xC3 takes one data byte, so index 2 is already past the end.
    CMidiMessage program = CMidiMessage::FromShortMessage(0xC3, 5, 9);
    EXPECT_EQ(program.GetByte(0), 0xC3);
    EXPECT_EQ(program.GetByte(1), 5);
    EXPECT_EQ(program.GetByte(2), 0);
    EXPECT_EQ(program.GetByte(1000), 0);
    EXPECT_EQ(CMidiMessage().GetByte(0), 0);
}

TEST(MidiMessage, SysExAndSystemMessages)
{
    // 0xFF is the case to watch: alone it is a real-time message, but with a type and length it is
    // a meta event and belongs to neither group. A message starting with 0xF7 counts as SysEx.
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool sysEx;
        bool systemCommonOrRealTime;
    } cases[] = {
        {{0xF8}, false, true},
        {{0xFF}, false, true},
        {{0xFF, 0x2F, 0x00}, false, false},
        {{0xF0, 0x01, 0xF7}, true, false},
        {{0xF7, 0x01}, true, false},
        {{0xF1, 0x10}, false, true},
        {{0xFE}, false, true},
        {{0x90, 1, 2}, false, false},
        {{}, false, false},
    };
    for (const Case& c : cases)
    {
        CMidiMessage message = Copied(c.bytes);
        EXPECT_EQ(message.IsSysEx(), c.sysEx) << message.ToHexString();
        EXPECT_EQ(message.IsSystemCommonOrRealTime(), c.systemCommonOrRealTime)
            << message.ToHexString();
    }
}

TEST(MidiMessage, MetaText)
{
    EXPECT_EQ(Copied({0xFF, 0x03, 0x04, 'B', 'a', 's', 's'}).GetMetaText(), "Bass");
    EXPECT_EQ(Copied({0xFF, 0x03, 0x00}).GetMetaText(), "");
    EXPECT_EQ(Copied({0xFF, 0x01, 0x02, 'h', 'i'}).GetMetaText(), "hi");
    // The second and third bytes look like those of a meta event, but the status is not 0xFF, so
    // there is no text.
    EXPECT_EQ(Copied({0x90, 0x03, 0x04}).GetMetaText(), "");
}
