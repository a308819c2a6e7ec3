// Standard MIDI files: parsing (both division forms, running status, long meta and system
// exclusive events, damaged files), writing, and files made and read by midicsv and csvmidi.

#include "media/files/MidiFile.h"
#include "media/files/MidiFileScanner.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/WorkGrowth.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace
{

using SmfBytes = std::vector<uint8_t>;

void AppendSmf(SmfBytes& bytes, std::initializer_list<uint8_t> more)
{
    bytes.insert(bytes.end(), more);
}

// Appends one chunk: the four characters of the id, the data's length in four bytes, then the
// data. The id must have at least four characters, as exactly four are copied.
void AppendSmfChunk(SmfBytes& bytes, const char* id, const SmfBytes& data)
{
    bytes.insert(bytes.end(), id, id + 4);
    // The length goes most significant byte first, with shifts of 24, 16, 8 and 0: 300 bytes of
    // data give 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(data.size() >> shift));
    bytes.insert(bytes.end(), data.begin(), data.end());
}

SmfBytes SmfHeader(uint16_t format, uint16_t tracks, uint16_t division)
{
    SmfBytes bytes;
    // The header's data is six bytes, three 16-bit fields with the high byte first. A division of
    // 480 is written as 01 E0.
    AppendSmfChunk(bytes, "MThd",
                   {uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8), uint8_t(tracks),
                    uint8_t(division >> 8), uint8_t(division)});
    return bytes;
}

// Builds a format 1 file with one MTrk chunk for each track given. A negative headerTracks writes
// the true count into the header, and another value makes the header disagree with the chunks that
// follow. The track bytes are used as they are, with no end-of-track event added.
SmfBytes SmfFileOf(const std::vector<SmfBytes>& tracks, uint16_t division = 96,
                   int headerTracks = -1)
{
    SmfBytes bytes =
        SmfHeader(1, uint16_t(headerTracks < 0 ? tracks.size() : headerTracks), division);
    for (const SmfBytes& track : tracks)
        AppendSmfChunk(bytes, "MTrk", track);
    return bytes;
}

std::unique_ptr<CMidiFile> ParseSmf(const SmfBytes& bytes)
{
    return ParseMidiFile(bytes.data(), bytes.size());
}

// The messages come in the buffer's order, which can differ from the order in the file: note-offs
// added at the track's end appear here too.
std::vector<std::string> HexMessages(const CMidiBuffer& buffer)
{
    std::vector<std::string> messages;
    for (const CMidiBuffer::CEntry& entry : buffer)
        messages.push_back(entry.m_message.ToHexString());
    return messages;
}

// A file that cannot be opened gives no bytes, so a comparison with the expected file fails
// instead of passing unnoticed.
SmfBytes ReadSmfFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return SmfBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const std::string kMidiCsv = "/usr/bin/midicsv";
const std::string kCsvMidi = "/usr/bin/csvmidi";

// GTEST_SKIP returns from the function it stands in, so this has to be a macro: in a helper
// function it would leave only the helper, and the test would run on. The do-while makes it a
// single statement.
#define REQUIRE_TOOL(path)                                                                         \
    do                                                                                             \
    {                                                                                              \
        if (access((path).c_str(), X_OK) != 0)                                                     \
            GTEST_SKIP() << (path) << " is not installed (scripts/install-deps.sh)";               \
    } while (false)

} // namespace

TEST(MidiFile, DeltaTimesBecomeBeatsAtTheDivision)
{
    // Each event follows its delta time, and the deltas add up. In the last one 0x81 gives 1 * 128
    // and 0x40 adds 64, which is 192 ticks or 2 beats after the note-off at beat 1. The track has
    // no end-of-track event and is still accepted.
    const auto file =
        ParseSmf(SmfFileOf({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x81, 0x40, 0xB0, 7, 1}}));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->m_division, 96);
    EXPECT_DOUBLE_EQ(file->m_tickLength, 1.0 / 96);
    ASSERT_EQ(file->m_tracks.size(), 1u);
    std::vector<double> times;
    for (const CMidiBuffer::CEntry& entry : *file->m_tracks[0])
        times.push_back(entry.m_time);
    // 0x60 = 96 ticks, then 0x81 0x40 = 192 more.
    EXPECT_EQ(times, (std::vector<double>{0.0, 1.0, 3.0}));
}

TEST(MidiFile, TickLengthOfBothDivisionForms)
{
    EXPECT_DOUBLE_EQ(MidiTickLength(0x0060), 1.0 / 96);
    // Frame rate -25, 40 ticks a frame: 1 ms at 120 beats per minute.
    EXPECT_DOUBLE_EQ(MidiTickLength(0xE728), 1.0 / 500);
    // A division of 0, or a frame form with 0 ticks a frame, gives a tick length of 0 instead of a
    // division by zero. ParseMidiFile refuses files with either value.
    EXPECT_EQ(MidiTickLength(0), 0.0);
    EXPECT_EQ(MidiTickLength(0xE700), 0.0);
    // The delta 0x81 0x74 is 128 + 116 = 244 ticks. The division 0xE728 gives 25 * 40 = 1000 ticks
    // a second, and so 500 a beat when there are two beats a second.
    const auto smpte = ParseSmf(SmfFileOf({{0x81, 0x74, 0xB0, 1, 2}}, 0xE728));
    ASSERT_TRUE(smpte);
    // 244 ticks of 2 ms.
    EXPECT_DOUBLE_EQ(smpte->m_tracks[0]->begin()->m_time, 244.0 / 500);
}

TEST(MidiFile, RunningStatusGivesWholeMessagesAndIsNotWrittenBack)
{
    TempFolder temp;
    // Only the first event has a status byte. After the later deltas comes 62 or 60, which is
    // below 0x80 and so is data, and the status 0x90 applies again. The last two have velocity 0
    // and end the notes.
    const auto file =
        ParseSmf(SmfFileOf({{0x00, 0x90, 60, 100, 0x00, 62, 100, 0x60, 60, 0, 0x00, 62, 0}}));
    ASSERT_TRUE(file);
    EXPECT_EQ(HexMessages(*file->m_tracks[0]),
              (std::vector<std::string>{"903C64", "903E64", "903C00", "903E00"}));
    ASSERT_TRUE(WriteMidiFile(temp / "out.mid", *file));
    // The writer gives each message its own status byte, so the track grows from 13 to 16 bytes
    // and the output differs from the input.
    EXPECT_EQ(ReadSmfFile(temp / "out.mid"), SmfFileOf({{0x00, 0x90, 60, 100, 0x00, 0x90, 62, 100,
                                                         0x60, 0x90, 60, 0, 0x00, 0x90, 62, 0}}));
}

TEST(MidiFile, NotesAreClosedAtTheTracksEndAndStrayNoteOffsDropped)
{
    // The note-off for note 50 comes first, when nothing is open, and is dropped. Note 60 gets no
    // end in the track, only the end-of-track event 96 ticks later.
    const auto file =
        ParseSmf(SmfFileOf({{0x00, 0x80, 50, 0, 0x00, 0x90, 60, 100, 0x60, 0xFF, 0x2F, 0x00}}));
    ASSERT_TRUE(file);
    // The closing note-off lies at the same time as the end-of-track event. Note-offs sort last
    // within an instant, so it stands after FF2F00.
    EXPECT_EQ(HexMessages(*file->m_tracks[0]),
              (std::vector<std::string>{"903C64", "FF2F00", "803C00"}));
    EXPECT_EQ(file->m_tracks[0]->GetOpenNoteCount(), 0u);
}

// A file of overlapping notes reads in time proportional to its events: every note of one
// pitch starts before the first ends, so each note-off pairs with the oldest open note; and
// open notes of many pitches are closed at the track's end. Pairing once searched and erased
// within every open note, so four times the notes took sixteen times as long.
TEST(MidiFile, OverlappingNotesReadInTimeProportionalToThem)
{
    // Builds one of two tracks. When closed is true, the notes share pitch 60 and each has a
    // note-off, so as many notes as asked for are open at once on one pitch. Otherwise the pitches
    // cycle through 128 values and the parser has to close the notes itself at the end.
    const auto track = [](size_t notes, bool closed)
    {
        SmfBytes bytes;
        for (size_t k = 0; k < notes; ++k)
            AppendSmf(bytes, {0x00, 0x90, uint8_t(closed ? 60 : k % 128), 100});
        if (closed)
            for (size_t k = 0; k < notes; ++k)
                AppendSmf(bytes, {0x00, 0x80, 60, 0});
        AppendSmf(bytes, {0x01, 0xFF, 0x2F, 0x00});
        return SmfFileOf({bytes});
    };
    for (bool closed : {true, false})
    {
        const double growth = WorkGrowth(
            [&](size_t notes) -> std::function<void()>
            {
                // The bytes are built here, outside the returned function, which only parses and
                // checks. The shared pointer keeps them alive with that function and lets it be
                // copied, as std::function requires, without copying the bytes.
                auto bytes = std::make_shared<SmfBytes>(track(notes, closed));
                return [bytes, notes]
                {
                    const auto file = ParseSmf(*bytes);
                    // A failed assertion returns from this lambda only, not from the test.
                    ASSERT_TRUE(file);
                    // Each note gives a note-on and a note-off, and the end-of-track event adds
                    // one: 20000 notes make 40001 entries. The count is the same whether the
                    // note-offs come from the file or from the closing.
                    EXPECT_EQ(file->m_tracks[0]->size(), 2 * notes + 1);
                    EXPECT_EQ(file->m_tracks[0]->GetOpenNoteCount(), 0u);
                };
            },
            20000);
        EXPECT_LT(growth, kMostLinearGrowth) << (closed ? "note-offs" : "closed at the end");
    }
}

TEST(MidiFile, NotesOpenAtTheEndCloseInTheOrderTheyOpened)
{
    // Notes 70, 60 and 50 open in that order on channels 1, 0 and 1, and only 70 is ended by the
    // track itself.
    SmfBytes track;
    AppendSmf(track, {0x00, 0x91, 70, 100});
    AppendSmf(track, {0x00, 0x90, 60, 100});
    AppendSmf(track, {0x00, 0x91, 50, 100});
    AppendSmf(track, {0x00, 0x81, 70, 0});
    AppendSmf(track, {0x60, 0xFF, 0x2F, 0x00});
    const auto file = ParseSmf(SmfFileOf({track}));
    ASSERT_TRUE(file);
    // The notes left open close as 803C00 (note 60), then 813200 (note 50). Sorting by pitch would
    // swap them, so the order of opening has to survive the removal of note 70 from among the open
    // notes.
    EXPECT_EQ(HexMessages(*file->m_tracks[0]),
              (std::vector<std::string>{"914664", "903C64", "913264", "814600", "FF2F00", "803C00",
                                        "813200"}));
}

TEST(MidiFile, LongMetaAndSystemExclusiveEventsTakeTheirLengthFromTheirQuantity)
{
    // The track name event has the length 0x81 0x10, which is 128 + 16 = 144 and needs two bytes.
    SmfBytes track = {0x00, 0xFF, 0x03, 0x81, 0x10};
    const std::string name(144, 'n');
    track.insert(track.end(), name.begin(), name.end());
    // A system exclusive event of 130 data bytes whose length quantity starts with 0xF7.
    AppendSmf(track, {0x01, 0xF0, 0x81, 0x02});
    // The 129 bytes here and the 0xF7 after them make up the 130 announced by 0x81 0x02. The mask
    // keeps the data below 0x80.
    for (int i = 0; i < 129; ++i)
        track.push_back(uint8_t(i & 0x7F));
    track.push_back(0xF7);
    // An escape whose data holds no 0xF7, then a channel message.
    AppendSmf(track, {0x01, 0xF7, 0x02, 0xF3, 0x01, 0x01, 0xB0, 7, 1});
    const auto file = ParseSmf(SmfFileOf({track}));
    ASSERT_TRUE(file);
    const CMidiBuffer& buffer = *file->m_tracks[0];
    ASSERT_EQ(buffer.size(), 4u);
    auto entry = buffer.begin();
    // A stored message includes its status, type and length bytes: FF, 03 and two length bytes
    // come before the 144 of text.
    EXPECT_EQ(entry->m_message.m_length, 4u + 144u);
    EXPECT_EQ(file->m_trackNames[0], name);
    ++entry;
    EXPECT_EQ(entry->m_message.m_length, 3u + 130u);
    // The message has 1 status byte, 2 length bytes and 130 of data, 133 in all, so index 132 is
    // its last byte.
    EXPECT_EQ(entry->m_message.GetByte(132), 0xF7);
    ++entry;
    // The escape ends after the two bytes its length gives. A parser looking for a closing 0xF7
    // would run on into the control change that follows.
    EXPECT_EQ(entry->m_message.ToHexString(), "F702F301");
    ++entry;
    EXPECT_EQ(entry->m_message.ToHexString(), "B00701");
    // Written back byte for byte.
    TempFolder temp;
    ASSERT_TRUE(WriteMidiFile(temp / "out.mid", *file));
    EXPECT_EQ(ReadSmfFile(temp / "out.mid"), SmfFileOf({track}));
}

TEST(MidiFile, TrackCountOfTheHeaderNeedNotMatchTheChunks)
{
    // The header says three tracks, but only two chunks follow.
    auto file = ParseSmf(SmfFileOf({{0x00, 0xB0, 1, 1}, {0x00, 0xB1, 1, 1}}, 96, 3));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->m_trackCount, 3);
    EXPECT_EQ(file->m_tracks.size(), 2u);
    TempFolder temp;
    ASSERT_TRUE(WriteMidiFile(temp / "out.mid", *file));
    // The writer keeps the header's count of 3 and adds an empty track chunk for the one that is
    // absent, so that header and chunks agree in the written file.
    SmfBytes expected = SmfFileOf({{0x00, 0xB0, 1, 1}, {0x00, 0xB1, 1, 1}, {}}, 96, 3);
    EXPECT_EQ(ReadSmfFile(temp / "out.mid"), expected);
    // Other chunks are passed over.
    SmfBytes withOther = SmfHeader(0, 1, 96);
    AppendSmfChunk(withOther, "XYZW", {1, 2, 3});
    AppendSmfChunk(withOther, "MTrk", {0x00, 0xB0, 1, 1});
    EXPECT_TRUE(ParseSmf(withOther));
}

TEST(MidiFile, VariableLengthQuantities)
{
    struct Case
    {
        uint32_t value;
        SmfBytes bytes;
    };
    // Each byte carries seven bits, highest group first, and the high bit is set on each byte but
    // the last. 0x80 is 1 * 128 + 0, so it becomes 81 00. 0x0FFFFFFF fills the 28 bits that four
    // bytes can hold.
    const Case cases[] = {{0, {0x00}},
                          {0x7F, {0x7F}},
                          {0x80, {0x81, 0x00}},
                          {0x4000, {0x81, 0x80, 0x00}},
                          {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const Case& test : cases)
    {
        SmfBytes bytes;
        AppendVarLen(bytes, test.value);
        EXPECT_EQ(bytes, test.bytes) << test.value;
    }
}

TEST(MidiFile, AnEventCutOffAtTheTracksEndIsKeptAndWrittenWhole)
{
    TempFolder temp;
    // Each case gives the track as read, its last message in hex, and the track as written. Data
    // bytes that are absent count as 0: B0 07 becomes B0 07 00, and a lone E0 gains two zeros. The
    // written chunk's length grows to match.
    const struct
    {
        SmfBytes track;
        std::string message;
        SmfBytes written;
    } cases[] = {
        {{0x00, 0xB0, 7}, "B00700", {0x00, 0xB0, 7, 0}},
        {{0x00, 0xC0, 5, 0x10, 0xE0}, "E00000", {0x00, 0xC0, 5, 0x10, 0xE0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const auto file = ParseSmf(SmfFileOf({c.track}));
        ASSERT_TRUE(file);
        EXPECT_EQ(HexMessages(*file->m_tracks[0]).back(), c.message);
        ASSERT_TRUE(WriteMidiFile(temp / "out.mid", *file));
        EXPECT_EQ(ReadSmfFile(temp / "out.mid"), SmfFileOf({c.written})) << c.message;
    }
}

TEST(MidiFile, DamagedFilesAreRefused)
{
    struct Case
    {
        const char* name;
        SmfBytes bytes;
    };
    SmfBytes longChunk = SmfHeader(0, 1, 96);
    // The length field says 9, but only four bytes of data follow.
    AppendSmf(longChunk, {'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x00, 0xB0, 1, 1});
    SmfBytes shortHeader;
    // These are five bytes, one fewer than the three 16-bit fields need.
    AppendSmfChunk(shortHeader, "MThd", {0, 0, 0, 1, 0});
    AppendSmfChunk(shortHeader, "MTrk", {0x00, 0xB0, 1, 1});
    // Both chunks are well formed here, and only their order is wrong.
    SmfBytes trackFirst;
    AppendSmfChunk(trackFirst, "MTrk", {0x00, 0xB0, 1, 1});
    const SmfBytes header = SmfHeader(0, 1, 96);
    trackFirst.insert(trackFirst.end(), header.begin(), header.end());
    SmfBytes noTrack = SmfHeader(0, 1, 96);
    // A count of 0 is refused even though a track chunk follows, while a count of 3 over two
    // chunks is accepted.
    SmfBytes zeroTracks = SmfHeader(0, 0, 96);
    AppendSmfChunk(zeroTracks, "MTrk", {0x00, 0xB0, 1, 1});
    SmfBytes noHeader;
    AppendSmfChunk(noHeader, "MTrk", {});
    // The long delta has four bytes with the high bit set and so needs a fifth. In the cut-off
    // delta, 0x81 promises another byte that never comes; unlike an event cut off in its data,
    // this refuses the file. In the last case 0x40 is a data byte with no earlier status to
    // repeat.
    const Case cases[] = {
        {"empty", {}},
        {"chunk longer than the data", longChunk},
        {"header shorter than 6 bytes", shortHeader},
        {"track before the header", trackFirst},
        {"no track chunk", noTrack},
        {"no tracks in the header", zeroTracks},
        {"no header", noHeader},
        {"division of 0", SmfFileOf({{0x00, 0xB0, 1, 1}}, 0)},
        {"SMPTE division of 0 ticks", SmfFileOf({{0x00, 0xB0, 1, 1}}, 0xE700)},
        {"delta longer than 4 bytes", SmfFileOf({{0x81, 0x81, 0x81, 0x81, 0x00, 0xB0, 1, 1}})},
        {"delta cut off", SmfFileOf({{0x00, 0xB0, 1, 1, 0x81}})},
        {"undefined status", SmfFileOf({{0x00, 0xF4}})},
        {"data byte first", SmfFileOf({{0x00, 0x40, 1}})},
    };
    for (const Case& test : cases)
        EXPECT_FALSE(ParseSmf(test.bytes)) << test.name;
    EXPECT_FALSE(ParseMidiFile(nullptr, 0));
}

TEST(MidiFile, ReadingAPathThatIsNoFileGivesNone)
{
    TempFolder temp;
    EXPECT_FALSE(ReadMidiFile(temp / "missing.mid"));
    EXPECT_FALSE(ReadMidiFile(temp.Path()));
    // The temporary stream creates the file and closes it at the end of the statement, before the
    // file is read.
    std::ofstream(temp / "empty.mid", std::ios::binary).flush();
    EXPECT_FALSE(ReadMidiFile(temp / "empty.mid"));
    // A sparse file far larger than any song is refused before it is read.
    std::filesystem::resize_file(temp / "empty.mid", uint64_t(1) << 40);
    EXPECT_FALSE(ReadMidiFile(temp / "empty.mid"));
    CMidiFile file;
    // The folder does not exist, and the writer returns false instead of creating it.
    EXPECT_FALSE(WriteMidiFile(temp / "missing/out.mid", file));
}

TEST(MidiFile, WrittenFilesReadBackAndParseInMidicsv)
{
    REQUIRE_TOOL(kMidiCsv);
    TempFolder temp;
    // The fields are set by hand and have to agree: m_tickLength is one beat divided by
    // m_division, and entry times are in beats while the file counts ticks.
    CMidiFile file;
    file.m_formatType = 1;
    file.m_trackCount = 1;
    file.m_division = 96;
    file.m_tickLength = 1.0 / 96;
    auto track = std::make_unique<CMidiBuffer>();
    track->Add(0.0, CMidiMessage::FromShortMessage(0x90, 60, 100));
    track->Add(1.5, CMidiMessage::FromShortMessage(0x80, 60, 0));
    // Added after the note-off at the same time, yet midicsv lists it first, since a program
    // change sorts before a note-off.
    track->Add(1.5, CMidiMessage::FromShortMessage(0xC2, 5, 0));
    const uint8_t endOfTrack[] = {0xFF, 0x2F, 0x00};
    // Beat 200 is tick 19200, which is 19056 ticks after the previous event. That is above 16383,
    // so the delta takes three bytes.
    track->Add(200.0, CMidiMessage::FromBytes(endOfTrack, 3));
    file.m_tracks.push_back(std::move(track));
    // The space in the name has to reach midicsv within a single argument.
    const std::string path = temp / "Take 1.mid";
    ASSERT_TRUE(WriteMidiFile(path, file));

    const auto back = ReadMidiFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(HexMessages(*back->m_tracks[0]), HexMessages(*file.m_tracks[0]));
    EXPECT_EQ(back->m_tracks[0]->GetLength(), 200.0);

    const ProgramRun run = RunProgram(kMidiCsv, {path});
    ASSERT_EQ(run.status, 0) << run.output;
    // Beat 1.5 is 1.5 * 96 = 144 ticks, and status 0xC2 shows as channel 2.
    EXPECT_EQ(run.output, "0, 0, Header, 1, 1, 96\n"
                          "1, 0, Start_track\n"
                          "1, 0, Note_on_c, 0, 60, 100\n"
                          "1, 144, Program_c, 2, 5\n"
                          "1, 144, Note_off_c, 0, 60, 0\n"
                          "1, 19200, End_track\n"
                          "0, 0, End_of_file\n");
}

TEST(MidiFile, FilesMadeByCsvmidiReadRight)
{
    REQUIRE_TOOL(kCsvMidi);
    TempFolder temp;
    std::string sysex;
    // These 200 values and the closing 247, which is 0xF7, make up the 201 bytes announced in the
    // CSV line.
    for (int i = 0; i < 200; ++i)
        sysex += ", " + std::to_string(i & 0x7F);
    // More than 127 characters, so the length of the title takes two bytes in the file.
    const std::string text(300, 't');
    // The stream is a temporary that closes at the end of this statement, so the text is complete
    // on disk before csvmidi runs.
    std::ofstream(temp / "in.csv") << "0, 0, Header, 1, 2, 480\n"
                                      "1, 0, Start_track\n"
                                      "1, 0, Title_t, \""
                                   << text
                                   << "\"\n"
                                      "1, 0, Tempo, 400000\n"
                                      "1, 0, End_track\n"
                                      "2, 0, Start_track\n"
                                      "2, 0, System_exclusive, 201"
                                   << sysex
                                   << ", 247\n"
                                      "2, 240, Note_on_c, 3, 64, 90\n"
                                      "2, 480, Note_on_c, 3, 66, 90\n"
                                      "2, 720, Note_off_c, 3, 64, 0\n"
                                      "2, 960, Note_on_c, 3, 66, 0\n"
                                      "2, 960, End_track\n"
                                      "0, 0, End_of_file\n";
    const ProgramRun run = RunProgram(kCsvMidi, {temp / "in.csv", temp / "in.mid"});
    ASSERT_EQ(run.status, 0) << run.output;

    const auto file = ReadMidiFile(temp / "in.mid");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->m_formatType, 1);
    ASSERT_EQ(file->m_tracks.size(), 2u);
    EXPECT_EQ(file->m_trackNames[0], text);
    // A track without a name still has an entry, an empty one, so names and tracks share their
    // indices.
    EXPECT_EQ(file->m_trackNames[1], "");
    const CMidiBuffer& notes = *file->m_tracks[1];
    // One system exclusive event, two note-ons, their two ends and the end-of-track event.
    ASSERT_EQ(notes.size(), 6u);
    auto entry = notes.begin();
    // 0xF0, the length 201 in two bytes, the data and 0xF7.
    EXPECT_EQ(entry->m_message.m_length, 1u + 2u + 201u);
    EXPECT_EQ(entry->m_message.GetByte(203), 0xF7);
    ++entry;
    // Tick 240 of 480 a beat is 0.5, and the note's end at tick 720 is 1.5. The message 93405A is
    // channel 3, note 64 and velocity 90.
    EXPECT_EQ(entry->m_time, 0.5);
    EXPECT_EQ(entry->m_message.ToHexString(), "93405A");
    EXPECT_EQ(entry->m_partner->m_time, 1.5);
    ++entry;
    EXPECT_EQ(entry->m_time, 1.0);
    // Note 66 is ended at tick 960, beat 2.0, by a note-on of velocity 0.
    EXPECT_EQ(entry->m_partner->m_time, 2.0);
    // The tempo event stays as the file has it.
    auto tempo = std::next(file->m_tracks[0]->begin());
    // The title is the first entry and the tempo the second. 400000 is 0x061A80, the three data
    // bytes after FF 51 03.
    EXPECT_EQ(tempo->m_message.ToHexString(), "FF5103061A80");
}
