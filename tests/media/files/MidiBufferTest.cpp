// The MIDI event buffer: note pairing, the order of events at one instant, lengths, merging
// and note rectangles.

#include "media/files/MidiBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

CMidiMessage Short(int status, int data1, int data2)
{
    return CMidiMessage::FromShortMessage(status, data1, data2);
}

// Reads the first byte of each message in the buffer's own iteration order, so a test can check
// how events are sorted without looking at their times. The low four bits of a channel status are
// the channel, so 0xB0 and 0xB1 stay distinct.
std::vector<uint8_t> Statuses(const CMidiBuffer& buffer)
{
    std::vector<uint8_t> statuses;
    for (const CMidiBuffer::CEntry& entry : buffer)
        statuses.push_back(entry.m_message.GetByte(0));
    return statuses;
}

} // namespace

TEST(MidiBuffer, OverlappingNotesOfOnePitchPairFirstOnWithFirstOff)
{
    CMidiBuffer buffer;
    const CMidiBuffer::CEntry* first = buffer.Add(0.0, Short(0x90, 60, 100));
    const CMidiBuffer::CEntry* second = buffer.Add(1.0, Short(0x90, 60, 90));
    const CMidiBuffer::CEntry* firstOff = buffer.Add(2.0, Short(0x80, 60, 0));
    // A note-on of velocity 0 ends a note as well.
    const CMidiBuffer::CEntry* secondOff = buffer.Add(3.0, Short(0x90, 60, 0));
    // Both notes are open when the note-off at 2.0 arrives, and it ends the older one, from 0.0.
    // The note from 1.0 waits for the end at 3.0. The entry pointers are used after further calls
    // to Add, so adding must not move entries already stored.
    EXPECT_EQ(first->m_partner, firstOff);
    EXPECT_EQ(firstOff->m_partner, first);
    EXPECT_EQ(second->m_partner, secondOff);
    EXPECT_EQ(buffer.GetOpenNoteCount(), 0u);
}

TEST(MidiBuffer, NoteOffsPairOnlyWithTheirChannelAndNote)
{
    CMidiBuffer buffer;
    const CMidiBuffer::CEntry* on = buffer.Add(0.0, Short(0x91, 60, 100));
    // The open note is on channel 1, but status 0x80 is channel 0. A note-off that finds no open
    // note is not stored, and Add returns null for it.
    EXPECT_EQ(buffer.Add(1.0, Short(0x80, 60, 0)), nullptr);
    EXPECT_EQ(buffer.Add(1.0, Short(0x81, 61, 0)), nullptr);
    EXPECT_EQ(buffer.size(), 1u);
    const CMidiBuffer::CEntry* off = buffer.Add(2.0, Short(0x81, 60, 0));
    EXPECT_EQ(on->m_partner, off);
    EXPECT_EQ(buffer.size(), 2u);
}

TEST(MidiBuffer, EventsOfOneInstantRunFromMetaToNoteOff)
{
    CMidiBuffer buffer;
    // This note must be open before the note-off below is added, or that note-off would be dropped
    // and be missing from the expected list.
    buffer.Add(0.0, Short(0x90, 60, 100));
    // Added first among the events at 1.0, yet expected last.
    buffer.Add(1.0, Short(0x80, 60, 0));
    buffer.Add(1.0, Short(0x90, 62, 100));
    buffer.Add(1.0, Short(0xB0, 7, 100));
    buffer.Add(1.0, Short(0xC0, 5, 0));
    const uint8_t meta[] = {0xFF, 0x01, 0x01, 'x'};
    buffer.Add(1.0, CMidiMessage::FromBytes(meta, 4));
    const uint8_t sysex[] = {0xF0, 0x01, 0xF7};
    buffer.Add(1.0, CMidiMessage::FromBytes(sysex, 3));
    buffer.Add(1.0, Short(0xE0, 0, 64));
    buffer.Add(1.0, Short(0xD0, 3, 0));
    buffer.Add(1.0, Short(0xA0, 62, 3));
    // Equal by the order: kept in the order added.
    buffer.Add(1.0, Short(0xB1, 8, 1));
    // The first 0x90 is the event at 0.0. The ten at 1.0 follow by kind: meta, system exclusive,
    // pitch bend, channel pressure, program, control, key pressure, note-on, note-off.
    EXPECT_EQ(Statuses(buffer), (std::vector<uint8_t>{0x90, 0xFF, 0xF0, 0xE0, 0xD0, 0xC0, 0xB0,
                                                      0xB1, 0xA0, 0x90, 0x80}));
}

TEST(MidiBuffer, OpenNotesCloseWithVelocityZeroNoteOffs)
{
    CMidiBuffer buffer;
    const CMidiBuffer::CEntry* on = buffer.Add(0.5, Short(0x93, 64, 100));
    buffer.CloseOpenNotes(4.0);
    ASSERT_NE(on->m_partner, nullptr);
    EXPECT_EQ(on->m_partner->m_time, 4.0);
    // Status 0x83 keeps channel 3 of the note-on, 0x40 is note 64, and the velocity is 0.
    EXPECT_EQ(on->m_partner->m_message.ToHexString(), "834000");
    EXPECT_EQ(buffer.GetLength(), 4.0);
    EXPECT_EQ(buffer.GetOpenNoteCount(), 0u);
}

TEST(MidiBuffer, SetLengthRefusesTheSameValueAndOneBeforeTheLastEntry)
{
    CMidiBuffer buffer;
    buffer.Add(2.0, Short(0xB0, 1, 1));
    // The entry at 2.0 has already made the length 2.0. A length of 1.5 would leave that entry
    // outside, and 2.0 changes nothing, so both return false.
    EXPECT_FALSE(buffer.SetLength(1.5));
    EXPECT_FALSE(buffer.SetLength(2.0));
    EXPECT_TRUE(buffer.SetLength(3.0));
    EXPECT_EQ(buffer.GetLength(), 3.0);
    // The length only grows with later entries.
    buffer.Add(2.5, Short(0xB0, 1, 2));
    EXPECT_EQ(buffer.GetLength(), 3.0);
}

TEST(MidiBuffer, MergingFiltersAndPairsAgain)
{
    CMidiBuffer first;
    first.Add(0.0, Short(0x90, 60, 100));
    first.Add(1.0, Short(0x80, 60, 0));
    const uint8_t meta[] = {0xFF, 0x2F, 0x00};
    first.Add(1.0, CMidiMessage::FromBytes(meta, 3));
    CMidiBuffer second;
    second.Add(0.5, Short(0x90, 62, 100));
    // The note at 0.5 is left open here, and the length reaches well past it, so the merged buffer
    // has to take its end from this length and not from the last entry.
    second.SetLength(6.0);
    const CMidiBuffer merged({&first, &second}, [](const CMidiBuffer::CEntry& entry)
                             { return entry.m_message.GetByte(0) != 0xFF; });
    std::vector<std::pair<double, double>> notes;
    // An entry without a partner shows as -1.0, which no real time here equals, so a lost pairing
    // fails the comparison.
    for (const CMidiBuffer::CEntry& entry : merged)
        notes.emplace_back(entry.m_time, entry.m_partner ? entry.m_partner->m_time : -1.0);
    // Paired again in the merged buffer; the open note closes at the greatest length.
    EXPECT_EQ(notes, (std::vector<std::pair<double, double>>{
                         {0.0, 1.0}, {0.5, 6.0}, {1.0, 0.0}, {6.0, 0.5}}));
    EXPECT_EQ(merged.GetLength(), 6.0);
    EXPECT_EQ(merged.GetLowestNote(), 60);
    EXPECT_EQ(merged.GetHighestNote(), 62);
}

TEST(MidiBuffer, TheOnlyNoteLiesInTheMiddleOfTenRows)
{
    CMidiBuffer buffer;
    const CMidiBuffer::CEntry* on = buffer.Add(1.0, Short(0x90, 60, 100));
    buffer.Add(3.0, Short(0x80, 60, 0));
    buffer.SetLength(4.0);
    const CMidiBuffer::NoteRect rect = buffer.GetNoteRect(*on);
    // Times are scaled by the length of 4.0: the note starts at 1.0 / 4.0 = 0.25 and lasts 2.0 /
    // 4.0 = 0.5.
    EXPECT_FLOAT_EQ(rect.left, 0.25f);
    EXPECT_FLOAT_EQ(rect.width, 0.5f);
    // A single pitch still gets ten rows of height 0.1. Its top at 0.5 leaves five rows above it
    // and four below.
    EXPECT_FLOAT_EQ(rect.top, 0.5f);
    EXPECT_FLOAT_EQ(rect.height, 0.1f);
    // Other entries have no rectangle.
    const CMidiBuffer::NoteRect none = buffer.GetNoteRect(*on->m_partner);
    EXPECT_EQ(none.width, 0.0f);
    EXPECT_EQ(none.height, 0.0f);
}

TEST(MidiBuffer, HigherNotesLieHigherOverAWideRange)
{
    CMidiBuffer buffer;
    const CMidiBuffer::CEntry* low = buffer.Add(0.0, Short(0x90, 40, 100));
    const CMidiBuffer::CEntry* high = buffer.Add(0.0, Short(0x90, 59, 100));
    buffer.CloseOpenNotes(1.0);
    // Twenty rows from note 40 at the bottom.
    EXPECT_FLOAT_EQ(buffer.GetNoteRect(*low).top, 0.95f);
    // Notes 40 to 59 make 59 - 40 + 1 = 20 rows, each 1 / 20 = 0.05 high. Tops are measured
    // downwards, so the highest note is at 0 and the lowest at 19 / 20 = 0.95.
    EXPECT_FLOAT_EQ(buffer.GetNoteRect(*high).top, 0.0f);
    EXPECT_FLOAT_EQ(buffer.GetNoteRect(*high).height, 0.05f);
}
