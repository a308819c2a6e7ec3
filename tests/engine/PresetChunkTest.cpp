/*
 * Saves, edits and loads preset chunks through the preset manager, then compares the bytes and the
 * state a load leaves behind. ChunkSchematic sets up a manager with four presets: Fill gives the
 * programs recognisable values, Chunk copies out what the manager writes, and Load hands bytes
 * back to it. Damaged or unusual chunks are put together by hand with StreamBytes, so that a test
 * controls the counts and type codes. Where results are compared with filled values, Fill has to
 * run first, as it also makes program 1 current. The last two tests record on a second thread
 * while the first one saves.
 */
#include "ComponentBytes.h"
#include "PresetManagerFixture.h"

#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// One preset of every kind, in order float, bool, string, float array.
struct ChunkSchematic : ManagerSchematic
{
    explicit ChunkSchematic(int32_t programs = 2)
    {
        value = AddPreset<CInstPresetFloat>("f", 1);
        flag = AddPreset<CInstPresetBool>("b", 2);
        text = AddPreset<CInstPresetString>("s", 3);
        array = AddPreset<CInstPresetFloatArray>("a", 4);
        SetProgramCount(programs);
        // Two floats for each program; Fill assigns arrays of this same length.
        SetArrayShape(array, 2, static_cast<size_t>(programs));
    }
    // With two programs, Fill(1) stores the floats 1 and 2, the flags true and false, "text 1" and
    // "text 2", and the arrays {1, 1} and {1, 2}. Another base gives other floats, texts and
    // arrays, so values that a load failed to replace can be told apart.
    void Fill(float base)
    {
        for (int32_t i = 0; i < value->GetProgramCount(); ++i)
        {
            value->m_values[i] = base + static_cast<float>(i);
            flag->m_values[i] = i % 2 == 0;
            text->m_values[i] = "text " + std::to_string(static_cast<int>(base) + i);
            array->m_values[i] = {base, base + static_cast<float>(i)};
        }
        // The loop writes the stored programs directly. Selecting program 1 then brings its values
        // into the live ones, and the expected chunks rely on that program being current.
        manager->SelectProgram(1, true, false);
    }
    // GetChunk answers the size and sets the pointer. The bytes are copied at once, so a test can
    // keep one chunk and compare it after the manager has written another.
    std::vector<uint8_t> Chunk(bool oneProgram)
    {
        void* data = nullptr;
        const int32_t size = manager->GetChunk(&data, oneProgram);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(bytes, bytes + size);
    }
    bool Load(const std::vector<uint8_t>& bytes, bool oneProgram)
    {
        return manager->SetChunk(bytes.data(), static_cast<int32_t>(bytes.size()), oneProgram);
    }

    // In these presets m_values holds one entry per stored program and m_value the live one; tests
    // read and set both through these pointers.
    CInstPresetFloat* value;
    CInstPresetBool* flag;
    CInstPresetString* text;
    CInstPresetFloatArray* array;
};

// An all-programs chunk is "/C/" and a 32-bit version, the tag "VqCa", format 2, the program
// count, the current program, the names and the preset count. A preset then gives its type code
// (float 0, bool 3, string 2, float array 1), a value count and one value per program. An array
// value starts with its own length.
TEST(PresetChunkTest, AllProgramsChunkLayout)
{
    ChunkSchematic s;
    s.Fill(1);
    // m_values[1] still holds 2, but the chunk must carry 9 for program 1.
    s.value->m_value = 9; // the live value stands for the current program
    // Program 1 keeps its generated name, which counts from one: "Program 2".
    s.manager->SetProgramName(0, "first");
    const std::vector<uint8_t> expected = StreamBytes()
                                              .Text("/C/")
                                              .I32(0)
                                              .Text("VqCa")
                                              .I32(2)
                                              .I32(2)
                                              .I32(1)
                                              .Str("first")
                                              .Str("Program 2")
                                              .I32(4)
                                              .I32(0)
                                              .I32(2)
                                              .F32(1)
                                              .F32(9)
                                              .I32(3)
                                              .I32(2)
                                              .U8(1)
                                              .U8(0)
                                              .I32(2)
                                              .I32(2)
                                              .Str("text 1")
                                              .Str("text 2")
                                              .I32(1)
                                              .I32(2)
                                              .I32(2)
                                              .F32(1)
                                              .F32(1)
                                              .I32(2)
                                              .F32(1)
                                              .F32(2)
                                              .data;
    EXPECT_EQ(s.Chunk(false), expected);

    // The one-program form has the tag "VqCc" and a program count of 1, and leaves out the value
    // count in front of the values. The 2 ahead of the array's floats is the array length, so it
    // stays. The current program is still given by its index, 1.
    const std::vector<uint8_t> one = StreamBytes()
                                         .Text("/C/")
                                         .I32(0)
                                         .Text("VqCc")
                                         .I32(2)
                                         .I32(1)
                                         .I32(1)
                                         .Str("Program 2")
                                         .I32(4)
                                         .I32(0)
                                         .F32(9)
                                         .I32(3)
                                         .U8(0)
                                         .I32(2)
                                         .Str("text 2")
                                         .I32(1)
                                         .I32(2)
                                         .F32(1)
                                         .F32(2)
                                         .data;
    EXPECT_EQ(s.Chunk(true), one);
}

TEST(PresetChunkTest, ChunksRoundTripByteForByte)
{
    for (bool oneProgram : {false, true})
    {
        ChunkSchematic saved(3);
        saved.Fill(1);
        saved.manager->SetProgramName(2, "third");
        const std::vector<uint8_t> chunk = saved.Chunk(oneProgram);

        ChunkSchematic loaded(3);
        // Base 20 puts "text 20" to "text 22" into the target, so anything the load did not
        // replace would show in the second chunk.
        loaded.Fill(20);
        RecordingInst* done = loaded.Recorder(6, kCtTrigger);
        RecordingInst* failed = loaded.Recorder(7, kCtTrigger);
        ASSERT_TRUE(loaded.Load(chunk, oneProgram)) << oneProgram;
        // A successful load fires output 6 once, not once per preset or program, and leaves output
        // 7 silent.
        EXPECT_EQ(done->triggers.size(), 1u);
        EXPECT_TRUE(failed->triggers.empty());
        EXPECT_EQ(loaded.Chunk(oneProgram), chunk) << oneProgram;
        // The engine's batch count and both suspension flags must be back at rest, or they would
        // outlast the load.
        EXPECT_EQ(loaded.schematic.synth.m_batchNesting, 0);
        EXPECT_FALSE(loaded.schematic.synth.m_compileSuspended);
        EXPECT_FALSE(loaded.schematic.synth.m_refreshSuspended);
        // A one-program chunk carries just the name of the current program 1, so the name of
        // program 2 cannot come from it.
        if (!oneProgram)
        {
            EXPECT_EQ(loaded.manager->GetProgramName(2), "third");
        }
        EXPECT_EQ(loaded.text->m_value, "text 2") << "the current program's values are live";
    }
}

TEST(PresetChunkTest, VersionHeaderAndAcceptedRange)
{
    ChunkSchematic saved;
    saved.Fill(1);
    std::vector<uint8_t> chunk = saved.Chunk(false);
    // The header takes 7 bytes, three for "/C/" and four for the version, so the bare chunk begins
    // at the tag.
    const std::vector<uint8_t> bare(chunk.begin() + 7, chunk.end());

    ChunkSchematic loaded;
    RecordingInst* lowest = loaded.Source(7, kCtInt);
    RecordingInst* version = loaded.Recorder(8, kCtInt);
    EXPECT_TRUE(loaded.Load(bare, false)) << "no header: version 0, no range test";
    EXPECT_EQ(loaded.manager->R2L_GetInt(0, 8), 0);
    // The version output fires for a chunk without a header too, with 0 as its value.
    EXPECT_EQ(version->triggers.size(), 1u);

    lowest->intValue = 3;
    auto withVersion = [&](uint8_t v)
    {
        std::vector<uint8_t> copy = chunk;
        // Index 3 is the first version byte after "/C/". The low byte comes first and the saved
        // version is 0, so setting this one byte gives exactly version v.
        copy[3] = v;
        return copy;
    };
    const std::vector<uint8_t> v5 = withVersion(5);
    EXPECT_TRUE(loaded.Load(v5, false));
    EXPECT_EQ(loaded.manager->m_lastChunkVersion, 5);
    // With 3 as the lowest accepted version, 5 loads and 1 is refused. The refusal also puts
    // m_lastChunkVersion back from 5 to 0.
    EXPECT_FALSE(loaded.Load(withVersion(1), false)) << "below the lowest accepted";
    EXPECT_EQ(loaded.manager->m_lastChunkVersion, 0);
    // 0 lies below 3 as well, but a version equal to the manager's own is not held against the
    // range.
    EXPECT_TRUE(loaded.Load(chunk, false)) << "version 0 is the manager's own outside the plug-in";

    // Linked this late so that the loads above run without an upper limit. Version 5, accepted
    // before, now exceeds 4.
    RecordingInst* highest = loaded.Source(8, kCtInt);
    highest->intValue = 4;
    EXPECT_FALSE(loaded.Load(v5, false));
    // The plug-in's own version is always accepted.
    SetRunMode(2);
    // 5 is still above the upper limit of 4 and loads now because it equals the manager's own
    // version.
    loaded.plugin.vendorVersion = 5;
    EXPECT_TRUE(loaded.Load(v5, false));
    EXPECT_EQ(loaded.Chunk(true)[3], 5) << "written with the vendor version";
    // The run mode belongs to the process and not to the fixture, so it would carry over into
    // later tests.
    platform::ResetProcessState();
}

TEST(PresetChunkTest, ProgramAndPresetCounts)
{
    ChunkSchematic three(3);
    three.Fill(1);
    const std::vector<uint8_t> chunk = three.Chunk(false);
    ChunkSchematic two(2);
    RecordingInst* failed = two.Recorder(7, kCtTrigger);
    EXPECT_FALSE(two.Load(chunk, false)) << "more programs than the presets hold";
    EXPECT_EQ(failed->triggers.size(), 1u);

    ChunkSchematic five(5);
    // Input 7 of the float preset supplies its default. The chunk fills programs 0 to 2 with 1, 2
    // and 3, and the two programs it does not reach take 0.5.
    RecordingInst* fallback = five.Source(7, kCtFloat, five.value);
    fallback->floatValue = 0.5f;
    ASSERT_TRUE(five.Load(chunk, false));
    EXPECT_EQ(five.value->m_values, (std::vector<float>{1, 2, 3, 0.5f, 0.5f}));

    // A chunk listing fewer presets resets the rest to their defaults.
    ChunkSchematic lessPresets;
    lessPresets.Fill(1);
    RecordingInst* textDefault = lessPresets.Source(3, kCtString, lessPresets.text);
    textDefault->stringValue = "dflt";
    // No version header, and a preset count of 1, so the float's entry is the whole list. The
    // string preset must not keep "text 1" and "text 2" from Fill.
    const std::vector<uint8_t> onlyFloat = StreamBytes()
                                               .Text("VqCa")
                                               .I32(2)
                                               .I32(2)
                                               .I32(0)
                                               .Str("x")
                                               .Str("y")
                                               .I32(1)
                                               .I32(0)
                                               .I32(2)
                                               .F32(7)
                                               .F32(8)
                                               .data;
    ASSERT_TRUE(lessPresets.Load(onlyFloat, false));
    EXPECT_EQ(lessPresets.value->m_values, (std::vector<float>{7, 8}));
    EXPECT_EQ(lessPresets.text->m_values, (std::vector<std::string>{"dflt", "dflt"}));
    EXPECT_EQ(lessPresets.manager->GetProgramName(1), "y");

    // A chunk listing more presets than the schematic has: the extra entries are not read.
    ChunkSchematic four(2);
    four.Fill(3);
    const std::vector<uint8_t> extra = four.Chunk(false);
    ManagerSchematic fewer;
    auto* only = fewer.AddPreset<CInstPresetFloat>("f", 1);
    fewer.SetProgramCount(2);
    // The float's entry comes first, so the one preset receives 3 and 4. The bool, string and
    // array entries stay unread behind it, and the load still counts as a success.
    EXPECT_TRUE(fewer.manager->SetChunk(extra.data(), static_cast<int32_t>(extra.size()), false));
    EXPECT_EQ(only->m_values, (std::vector<float>{3, 4}));
}

TEST(PresetChunkTest, FailedChunkLeavesProgramsAsTheyWere)
{
    ChunkSchematic s;
    s.Fill(1);
    const std::vector<float> values = s.value->m_values;
    const std::vector<std::string> texts = s.text->m_values;
    // The float and bool entries are well formed, and the failure comes only at the third type
    // code. By then the floats 7 and 8 have been read, and they must not remain in the preset.
    const std::vector<uint8_t> wrongType = StreamBytes()
                                               .Text("VqCa")
                                               .I32(2)
                                               .I32(2)
                                               .I32(0)
                                               .Str("x")
                                               .Str("y")
                                               .I32(4)
                                               .I32(0)
                                               .I32(2)
                                               .F32(7)
                                               .F32(8)
                                               .I32(3)
                                               .I32(2)
                                               .U8(0)
                                               .U8(0)
                                               .I32(0) // a float where the string stands
                                               .data;
    // These bytes stand where the program name belongs: three 0xFF bytes lead to a 32-bit length
    // of 0x7FFFFFF0, nearly 2^31, with no characters behind it.
    const std::vector<uint8_t> longString = StreamBytes()
                                                .Text("VqCc")
                                                .I32(2)
                                                .I32(1)
                                                .I32(0)
                                                .U8(0xFF)
                                                .U8(0xFF)
                                                .U8(0xFF)
                                                .I32(0x7FFFFFF0)
                                                .data;
    // Formats 1 and 2 load in this test program; 3 is refused.
    const std::vector<uint8_t> badFormat = StreamBytes().Text("VqCa").I32(3).I32(2).data;
    // Format 1 has no current-program field, so the names directly follow the program count.
    const std::vector<uint8_t> negativePresets =
        StreamBytes().Text("VqCa").I32(1).I32(2).Str("x").Str("y").I32(-1).data;
    // The tag of a one-program chunk, loaded below as an all-programs chunk: tag and flag have to
    // agree.
    const std::vector<uint8_t> wrongTag = StreamBytes().Text("VqCc").I32(2).I32(1).data;
    // The first entry spells out the pair type and the others take it over. The cases share one
    // fixture, so anything a failed load left behind would also upset the cases after it.
    for (const auto& [bytes, oneProgram] : {std::pair{wrongType, false},
                                            {longString, true},
                                            {badFormat, false},
                                            {negativePresets, false},
                                            {wrongTag, false},
                                            {std::vector<uint8_t>{}, false}})
    {
        EXPECT_FALSE(s.Load(bytes, oneProgram));
        EXPECT_EQ(s.value->m_values, values);
        EXPECT_EQ(s.text->m_values, texts);
        // Some of these chunks name program 0 "x", and wrongType makes program 0 current; neither
        // may stick.
        EXPECT_EQ(s.manager->GetProgramName(0), "Program 1");
        EXPECT_EQ(s.manager->m_currentProgram, 1) << "the current program is selected again";
    }
    // This differs from negativePresets in the preset count alone: 0 is valid and -1 is not.
    EXPECT_TRUE(
        s.Load(StreamBytes().Text("VqCa").I32(1).I32(2).Str("x").Str("y").I32(0).data, false))
        << "format 1 without a current program";
}

TEST(PresetChunkTest, SurplusValuesAreSkipped)
{
    ChunkSchematic s;
    // There are two programs, yet the float lists three values. The third must be read past, or
    // its four bytes would be taken for the next type code and the bool and string could not load.
    // The preset count of 3 leaves the array out.
    const std::vector<uint8_t> chunk = StreamBytes()
                                           .Text("VqCa")
                                           .I32(2)
                                           .I32(2)
                                           .I32(0)
                                           .Str("x")
                                           .Str("y")
                                           .I32(3)
                                           .I32(0)
                                           .I32(3)
                                           .F32(1)
                                           .F32(2)
                                           .F32(3)
                                           .I32(3)
                                           .I32(2)
                                           .U8(1)
                                           .U8(1)
                                           .I32(2)
                                           .I32(2)
                                           .Str("p")
                                           .Str("q")
                                           .data;
    ASSERT_TRUE(s.Load(chunk, false));
    EXPECT_EQ(s.value->m_values, (std::vector<float>{1, 2}));
    EXPECT_EQ(s.flag->m_values, (std::vector<bool>{true, true}));
    EXPECT_EQ(s.text->m_values, (std::vector<std::string>{"p", "q"}));
}

TEST(PresetChunkTest, NamesWrittenIntoTheChunkBody)
{
    ChunkSchematic s(5);
    // Program 4 is the last of five, so a list of names has to reach index 4 to cover it.
    s.manager->SelectProgram(4, false, false);
    struct Case
    {
        std::vector<std::string> given;
        bool oneProgram;
        std::vector<std::string> written;
    };
    // For one program, a single name is used as given. A longer list is indexed by the current
    // program: six names give "e", while two do not reach index 4 and give plain "Program". For
    // all programs the list is brought to five entries: missing names count from zero here,
    // "Program 3" and "Program 4", and a sixth name is dropped.
    const Case cases[] = {
        {{"only"}, true, {"only"}},
        {{"a", "b"}, true, {"Program"}},
        {{"a", "b", "c", "d", "e", "f"}, true, {"e"}},
        {{"a", "b", "c"}, false, {"a", "b", "c", "Program 3", "Program 4"}},
        {{"a", "b", "c", "d", "e", "f"}, false, {"a", "b", "c", "d", "e"}},
    };
    for (const Case& c : cases)
    {
        platform::MemFile file;
        platform::Archive archive(file, platform::Archive::kStore);
        // WritePresetChunk turns the list it is given into the names it wrote, so it gets a copy
        // of the constant case.
        std::vector<std::string> names = c.given;
        EXPECT_EQ(s.manager->WritePresetChunk(archive, names, c.oneProgram, false), 5);
        EXPECT_EQ(names, c.written);
        // A second file over the written bytes is read from their beginning. The body is read
        // directly, with no ReadChunkHeader call before it.
        platform::MemFile in(file.GetBytes());
        platform::Archive reader(in, platform::Archive::kLoad);
        std::vector<std::string> read;
        EXPECT_EQ(s.manager->ReadPresetChunk(reader, read, c.oneProgram), 4);
        EXPECT_EQ(read, c.written);
    }
}

TEST(PresetChunkTest, HeaderReading)
{
    // The second attempt meets "VqCa", answers false and leaves the position at 7, so the tag can
    // still be read as part of the body. The two-byte file ends inside the marker, and there the
    // position is back at 0.
    platform::MemFile file(StreamBytes().Text("/C/").I32(7).Text("VqCa").data);
    platform::Archive archive(file, platform::Archive::kLoad);
    int32_t version = 0;
    EXPECT_TRUE(CInstPresetStorage::ReadChunkHeader(archive, version));
    EXPECT_EQ(version, 7);
    EXPECT_FALSE(CInstPresetStorage::ReadChunkHeader(archive, version));
    EXPECT_EQ(file.GetPosition(), 7u);
    platform::MemFile shortFile(StreamBytes().Text("/C").data);
    platform::Archive shortArchive(shortFile, platform::Archive::kLoad);
    EXPECT_FALSE(CInstPresetStorage::ReadChunkHeader(shortArchive, version));
    EXPECT_EQ(shortFile.GetPosition(), 0u);
}

} // namespace

namespace
{

// A timer or a script records a short and a long text in turn into the string preset while
// the host's thread takes what take() gives: each take is one of those it gave alone.
void ExpectWholeWhileAnotherThreadRecords(ChunkSchematic& s,
                                          const std::function<std::vector<uint8_t>()>& take)
{
    s.Fill(1);
    RecordingInst* source = s.Source(1, kCtString, s.text);
    // The long text has 1,048,576 characters, which gives the two threads time to meet in the
    // middle of a copy.
    const std::string texts[] = {"a", std::string(1 << 20, 'b')};
    // Both reference takes are made before the thread starts. The second leaves the long text
    // recorded, so a take that comes ahead of the thread's first round still matches whole[1].
    std::vector<std::vector<uint8_t>> whole;
    for (const std::string& text : texts)
    {
        source->stringValue = text;
        s.text->L2R_TriggerId(s.text->NewPassId(), 1);
        whole.push_back(take());
    }
    constexpr int kRounds = 300;
    std::atomic<bool> takesDone{false};
    std::thread recorder(
        [&]
        {
            // Runs for at least 300 rounds and then on until takesDone is set, so the recorder
            // does not finish while takes are still being made.
            for (int round = 0; round < kRounds || !takesDone; ++round)
            {
                // While the thread runs, it alone writes stringValue.
                source->stringValue = texts[round % 2];
                s.text->L2R_TriggerId(s.text->NewPassId(), 1);
            }
        });
    int torn = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        const std::vector<uint8_t> taken = take();
        // Comparing all the bytes catches a text of mixed letters and also a length that does not
        // fit its characters.
        torn += taken == whole[0] || taken == whole[1] ? 0 : 1;
    }
    // This has to come before the join, as the recorder keeps looping until it sees the flag.
    takesDone = true;
    recorder.join();
    EXPECT_EQ(torn, 0);
}

TEST(PresetChunkTest, AChunkTakenWhileAnotherThreadRecordsAStringHoldsOneOfItsValues)
{
    ChunkSchematic s;
    // The chunk holds all four presets, but the other three do not change, so two reference takes
    // are enough.
    ExpectWholeWhileAnotherThreadRecords(s, [&] { return s.Chunk(false); });
}

TEST(PresetChunkTest, ASaveWhileAnotherThreadRecordsAStringHoldsOneOfItsValues)
{
    ChunkSchematic s;
    // Saves the string component by itself, so its own save has to keep the text whole as well,
    // not just the manager's chunk.
    ExpectWholeWhileAnotherThreadRecords(s, [&] { return SaveBytes(*s.text); });
}

} // namespace
