// The SFZ loader: regions and groups, opcode values, note names, sample paths and the loops of
// their "smpl" chunks, statuses and the bus lists.

#include "MediaFixture.h"
#include "WavBytes.h"
#include "media/files/InstSFZ.h"
#include "platform/sys/GuiPass.h"
#include "support/ManualGuiLoop.h"
#include "support/SlowStepProbe.h"
#include "support/ThreadCpuTime.h"

#include <fstream>

namespace
{

// A WAV file with a "smpl" chunk of one loop from start to end, placed after the data.
std::vector<uint8_t> WavWithLoop(uint32_t start, uint32_t end,
                                 const std::vector<WavChunk>& before = {})
{
    // The chunk is a 36-byte header followed by one loop record, whose start and end fields come
    // third and fourth. Both frame numbers go in as given, and the record's end names the last
    // frame played, so a file built with end 99 is expected to answer loopend 100.
    std::vector<uint8_t> smpl;
    PutLittle(smpl, 0, 4 * 7);
    PutLittle(smpl, 1, 4); // loops
    PutLittle(smpl, 0, 4); // sampler data
    PutLittle(smpl, 0, 4); // cue point id
    PutLittle(smpl, 0, 4); // type
    PutLittle(smpl, start, 4);
    PutLittle(smpl, end, 4);
    PutLittle(smpl, 0, 8);
    // The data is two frames of 16-bit mono, far shorter than many of the loops the tests ask for.
    // The expected loop points therefore rely on the loader taking them as written, without
    // checking them against the length of the data.
    std::vector<WavChunk> chunks = {{"fmt ", FormatChunk(1, 1, 44100, 16)}};
    chunks.insert(chunks.end(), before.begin(), before.end());
    chunks.push_back({"data", {0, 0, 0, 0}});
    chunks.push_back({"smpl", smpl});
    return RiffWave(chunks);
}

// The GUI thread runs when the test pumps it.
class SfzTest : protected ManualGuiLoop, public MediaFixture
{
protected:
    // Bases are built in the order listed, so the manual GUI loop exists before the media fixture
    // and outlives it. The path source feeds input 0, and the watcher records what the component
    // sends out.
    SfzTest()
        : component(Add<CInstSFZ>()), path(Source(component, 0, kCtString)),
          watcher(Watch(component))
    {
    }

    // Writes the text as the instrument file, runs a whole load and returns the status from output
    // 0. Calls share one file name, so a second Load in a test replaces the first instrument on
    // disk.
    int32_t Load(const std::string& text)
    {
        std::string file = temp / "instrument.sfz";
        // The stream is a temporary that closes at the end of this statement, so the text is
        // completely on disk before the load is triggered. Binary mode keeps line ends and zero
        // bytes exactly as the test spells them.
        std::ofstream(file, std::ios::binary) << text;
        path->stringValue = file;
        TriggerLoad();
        return component->R2L_GetInt(0, 0);
    }
    // The load in a pass; the file is read after it and the instrument goes out in the next.
    void TriggerLoad()
    {
        {
            // The inner braces end the pass before the pumping starts. The component reads its
            // file after the pass that asked for it, so pumping inside the scope would not follow
            // that order.
            platform::GuiPassScope pass;
            component->L2R_TriggerId(component->NewPassId(), 1);
        }
        // One pump reads the file and a later one publishes the instrument, so this goes on until
        // a pump finds nothing left to run. A single call would leave the old lists and status in
        // place.
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }
    CInst::IntArray Ints(const std::string& name)
    {
        // A name without an integer list answers null. The -999 stands in for it, so a wrong name
        // shows up as a failed comparison and not as a crash. The list is copied, so a later load
        // can't change what a test holds.
        CInst::IntArray* list = component->R2L_BusGetIntArray(name, 0, 1);
        return list ? *list : CInst::IntArray{-999};
    }
    CInst::FloatArray Floats(const std::string& name)
    {
        CInst::FloatArray* list = component->R2L_BusGetFloatArray(name, 0, 1);
        return list ? *list : CInst::FloatArray{-999};
    }
    CInst::StringArray Samples() { return *component->R2L_BusGetStringArray("sample", 0, 1); }
    std::string Folder() { return temp.Path() + "/"; }

    // Declared before the other two because members are initialised in this order, and both the
    // source and the watcher are attached to the component.
    CInstSFZ* component;
    RecordingInst* path;
    RecordingInst* watcher;
};

} // namespace

// Each list has one entry per region, in file order. The two regions set different opcodes, so an
// entry that leaks from one region into the next, or a default that is missing, shows in the pairs
// below.
TEST_F(SfzTest, RegionsTakeTheirOpcodesAndTheDefaults)
{
    WriteBytes(temp / "a.wav", SimpleWav(1, 1, 44100, 16, {0, 0}));
    // The first line ends in \n and the second in \r\n. Both must end a value, or the last opcode
    // of a line would be read wrongly.
    ASSERT_EQ(Load("<region> sample=a.wav lokey=10 hikey=20 pan=-50.5 volume=-6\n"
                   "<region> sample=a.wav cutoff=1000 resonance=3 tune=-12 transpose=2\r\n"),
              kSfzLoaded);
    EXPECT_EQ(Ints("lokey"), (CInst::IntArray{10, 0}));
    EXPECT_EQ(Ints("hikey"), (CInst::IntArray{20, 127}));
    EXPECT_EQ(Floats("pan"), (CInst::FloatArray{-50.5f, 0}));
    EXPECT_EQ(Floats("volume"), (CInst::FloatArray{-6, 0}));
    EXPECT_EQ(Floats("cutoff"), (CInst::FloatArray{0, 1000}));
    EXPECT_EQ(Ints("tune"), (CInst::IntArray{0, -12}));
    EXPECT_EQ(Ints("transpose"), (CInst::IntArray{0, 2}));
    EXPECT_EQ(Floats("ampeg_sustain"), (CInst::FloatArray{100, 100}));
    EXPECT_EQ(Floats("fileg_sustain"), (CInst::FloatArray{100, 100}));
    EXPECT_EQ(Floats("hirand"), (CInst::FloatArray{1, 1}));
    EXPECT_EQ(Ints("hivel"), (CInst::IntArray{127, 127}));
    EXPECT_EQ(Ints("pitch_keycenter"), (CInst::IntArray{60, 60}));
    EXPECT_EQ(Ints("pitch_keytrack"), (CInst::IntArray{100, 100}));
    EXPECT_EQ(Ints("hichan"), (CInst::IntArray{16, 16}));
    EXPECT_EQ(Ints("lochan"), (CInst::IntArray{1, 1}));
    EXPECT_EQ(Samples(), (CInst::StringArray{Folder() + "a.wav", Folder() + "a.wav"}));
    // The status and then the bus, each with a pass id of its own.
    ASSERT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1}));
    // Different pass ids let a receiver treat the status and the bus as two separate events.
    EXPECT_NE(watcher->triggers[0].passId, watcher->triggers[1].passId);
}

TEST_F(SfzTest, EveryBusNameAnswersItsList)
{
    // The values differ from one opcode to the next, so two lists that were swapped can't pass.
    // Some lie beyond the defaults, such as hichan=23 against 16 and hirand=25 against 1, and are
    // expected back unclamped.
    ASSERT_EQ(Load("<region> ampeg_attack=1 ampeg_decay=2 ampeg_delay=3 ampeg_hold=4 "
                   "ampeg_release=5 ampeg_sustain=6 amplfo_delay=7 amplfo_depth=8 amplfo_freq=9 "
                   "cutoff=10 effect1=11 effect2=12 fileg_attack=13 fileg_decay=14 fileg_delay=15 "
                   "fileg_depth=16 fileg_hold=17 fileg_release=18 fileg_sustain=19 "
                   "fillfo_delay=20 fillfo_depth=21 fillfo_freq=22 hichan=23 hikey=24 hirand=25 "
                   "hivel=26 pitch_keycenter=27 pitch_keytrack=28 lochan=29 lokey=30 "
                   "loop_end=32 loop_start=34 lorand=35 lovel=36 pan=37 resonance=38 "
                   "transpose=40 tune=41 volume=42 count=31\n"),
              kSfzLoaded);
    const std::pair<const char*, float> floats[] = {
        {"ampeg_attack", 1},  {"ampeg_decay", 2},    {"ampeg_delay", 3},    {"ampeg_hold", 4},
        {"ampeg_release", 5}, {"ampeg_sustain", 6},  {"amplfo_delay", 7},   {"amplfo_depth", 8},
        {"amplfo_freq", 9},   {"cutoff", 10},        {"effect1", 11},       {"effect2", 12},
        {"fileg_attack", 13}, {"fileg_decay", 14},   {"fileg_delay", 15},   {"fileg_depth", 16},
        {"fileg_hold", 17},   {"fileg_release", 18}, {"fileg_sustain", 19}, {"fillfo_delay", 20},
        {"fillfo_depth", 21}, {"fillfo_freq", 22},   {"hirand", 25},        {"lorand", 35},
        {"pan", 37},          {"resonance", 38},     {"volume", 42}};
    for (const auto& [name, value] : floats)
        EXPECT_EQ(Floats(name), CInst::FloatArray{value}) << name;
    // The bus names differ from the opcodes here: count fills loopcount, and loop_start and
    // loop_end fill loopstart and loopend. loopmode is expected to be 1 although the text has no
    // loop_mode opcode, because the other loop opcodes also act on the mode.
    const std::pair<const char*, int32_t> ints[] = {
        {"hichan", 23},         {"hikey", 24},   {"hivel", 26},     {"pitch_keycenter", 27},
        {"pitch_keytrack", 28}, {"lochan", 29},  {"lokey", 30},     {"loopcount", 31},
        {"loopend", 32},        {"loopmode", 1}, {"loopstart", 34}, {"lovel", 36},
        {"transpose", 40},      {"tune", 41}};
    for (const auto& [name, value] : ints)
        EXPECT_EQ(Ints(name), CInst::IntArray{value}) << name;
    EXPECT_EQ(Samples(), CInst::StringArray{""});
    // Names of other lists, and of nothing, answer null.
    EXPECT_EQ(component->R2L_BusGetFloatArray("hikey", 0, 1), nullptr);
    EXPECT_EQ(component->R2L_BusGetIntArray("pan", 0, 1), nullptr);
    // An opcode is no bus name by itself: the values of count are answered under loopcount.
    EXPECT_EQ(component->R2L_BusGetIntArray("count", 0, 1), nullptr);
    EXPECT_EQ(component->R2L_BusGetStringArray("samples", 0, 1), nullptr);
}

TEST_F(SfzTest, GroupValuesApplyToTheRegionsThatFollow)
{
    // Six headers leave three regions. The first region is dropped, the next two take lovel 64 and
    // volume -3 from the group, and the last sets lovel 10 over the group's 64. It also gets hivel
    // 100 from the second group header, which adds to the group and doesn't reset it.
    ASSERT_EQ(Load("<region>\n" // nothing known: dropped
                   "<group> lovel=64 volume=-3\n"
                   "<region> lokey=1\n"
                   "<region>\n"          // kept with the group's values
                   "<group> hivel=100\n" // the group goes on from before
                   "<region> lovel=10 unknown=5\n"),
              kSfzLoaded);
    EXPECT_EQ(Ints("lokey"), (CInst::IntArray{1, 0, 0}));
    EXPECT_EQ(Ints("lovel"), (CInst::IntArray{64, 64, 10}));
    EXPECT_EQ(Ints("hivel"), (CInst::IntArray{127, 127, 100}));
    EXPECT_EQ(Floats("volume"), (CInst::FloatArray{-3, -3, -3}));
}

TEST_F(SfzTest, RegionsWithoutKnownOpcodesAreDropped)
{
    // An opcode has to match in full, so lokey_x doesn't count as lokey. The key=60 stands in a
    // comment and can't save the region either, which leaves both regions without a known opcode.
    ASSERT_EQ(Load("<region> lokey_x=3 // key=60\n<region>\n"), kSfzLoaded);
    EXPECT_TRUE(Ints("lokey").empty());
}

TEST_F(SfzTest, CommentsAndOtherHeaders)
{
    // A comment hides the rest of its line but doesn't end the region, so hikey=9 on the next line
    // still belongs to it. The control header doesn't swallow the region on its line, and after
    // the global header lovel=3 still lands in the open region. One region with 5, 9 and 3 is the
    // result.
    ASSERT_EQ(Load("// <region> lokey=99\n"
                   "<control> <region> lokey=5 // hikey=7 lokey=8\r\n"
                   "hikey=9 <global> lovel=3\n"),
              kSfzLoaded);
    EXPECT_EQ(Ints("lokey"), CInst::IntArray{5});
    EXPECT_EQ(Ints("hikey"), CInst::IntArray{9});
    EXPECT_EQ(Ints("lovel"), CInst::IntArray{3});
}

struct NoteCase
{
    const char* value;
    int32_t note;
};

// ParseNote is static, so these cases need neither a component nor the GUI loop of SfzTest.
class SfzNotes : public ::testing::TestWithParam<NoteCase>
{
};

TEST_P(SfzNotes, NoteNamesAndNumbers)
{
    EXPECT_EQ(CInstSFZ::ParseNote(GetParam().value), GetParam().note);
}

// Octave n starts at 12 * (n + 1), so a3 is 48 + 9 = 57 and eb2 is 36 + 4 - 1 = 39. Without an
// octave digit nothing is added: c gives 0 and b# gives 11 + 1 = 12. Octaves 9 and -1 are expected
// as 0, an unknown letter counts as c, and text after the octave is ignored, so g8x is 108 + 7 =
// 115.
INSTANTIATE_TEST_SUITE_P(Values, SfzNotes,
                         ::testing::Values(NoteCase{"c4", 60}, NoteCase{"C4", 60},
                                           NoteCase{"c#4", 61}, NoteCase{"a3", 57},
                                           NoteCase{"eb2", 39}, NoteCase{"61", 61},
                                           NoteCase{"0", 0}, NoteCase{"c", 0}, NoteCase{"c9", 0},
                                           NoteCase{"c-1", 0}, NoteCase{"x4", 60},
                                           NoteCase{"b#", 12}, NoteCase{"g8x", 115}));

TEST_F(SfzTest, KeySetsBothEndsAndTheCentre)
{
    // A note name and a plain number take the same route: both fill the low key, the high key and
    // the centre of their own region.
    ASSERT_EQ(Load("<region> key=c4\n<region> key=61\n"), kSfzLoaded);
    EXPECT_EQ(Ints("lokey"), (CInst::IntArray{60, 61}));
    EXPECT_EQ(Ints("hikey"), (CInst::IntArray{60, 61}));
    EXPECT_EQ(Ints("pitch_keycenter"), (CInst::IntArray{60, 61}));
}

TEST_F(SfzTest, SampleNamesKeepTheirSpaces)
{
    WriteBytes(temp / "my piano.wav", WavWithLoop(10, 99));
    // On POSIX a path through sub/.. opens only when sub exists, so the folder is made even though
    // no file goes into it.
    std::filesystem::create_directory(temp / "sub");
    // A space can't end a sample name, yet lokey=1 after the first one must still be read as an
    // opcode. The second keeps its double space and its upper-case extension. In the third,
    // backslashes become slashes and sub/.. folds away, which leads back to the first file.
    ASSERT_EQ(Load("<region> sample=my piano.wav lokey=1\n"
                   "<region> sample=sub/x  y.WAV\n"
                   "<region> sample=sub\\..\\my piano.wav\n"),
              kSfzLoaded);
    EXPECT_EQ(Samples(), (CInst::StringArray{Folder() + "my piano.wav", Folder() + "sub/x  y.WAV",
                                             Folder() + "my piano.wav"}));
    // The file named in the second region doesn't exist. That leaves its loop entries at 0 and
    // doesn't fail the load. The others turn the stored last frame 99 into the end 100.
    EXPECT_EQ(Ints("loopstart"), (CInst::IntArray{10, 0, 10}));
    EXPECT_EQ(Ints("loopend"), (CInst::IntArray{100, 0, 100}));
    EXPECT_EQ(Ints("loopmode"), (CInst::IntArray{2, 0, 2}));
}

TEST_F(SfzTest, AbsoluteSamplePathsStayAsTheyAre)
{
    WriteBytes(temp / "abs.wav", WavWithLoop(1, 2));
    // The / binds tighter than the +, so the full path is built before it is joined to the text.
    // An absolute name must not get the instrument's folder put in front of it.
    ASSERT_EQ(Load("<region> sample=" + temp / "abs.wav" + "\n"), kSfzLoaded);
    EXPECT_EQ(Samples(), CInst::StringArray{temp / "abs.wav"});
    // A loop start of 1 can only come from the file's own chunk, so it shows that the path was
    // opened as well as stored.
    EXPECT_EQ(Ints("loopstart"), CInst::IntArray{1});
}

TEST_F(SfzTest, AnInstrumentNamedWithoutAFolderKeepsRelativeSamplePaths)
{
    std::filesystem::create_directory(temp / "sub");
    WriteBytes(temp / "sub/a.wav", WavWithLoop(3, 4));
    std::ofstream(temp / "bare.sfz", std::ios::binary) << "<region> sample=sub/a.wav\n";
    // The file is named from the working folder, as a bare name.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    path->stringValue = "bare.sfz";
    // The load has to finish, pumping included, while the working folder is still the temporary
    // one: the bare name is resolved when the file is read, after the pass.
    TriggerLoad();
    // The working folder belongs to the whole process. It is put back before the assertion,
    // because a failing ASSERT returns at once and would leave later tests in the temporary
    // folder.
    std::filesystem::current_path(before);
    ASSERT_EQ(component->R2L_GetInt(0, 0), kSfzLoaded);
    EXPECT_EQ(Samples(), CInst::StringArray{"sub/a.wav"});
}

TEST_F(SfzTest, LoopModeDependsOnTheOrderOfOpcodes)
{
    WriteBytes(temp / "loop.wav", WavWithLoop(5, 50));
    WriteBytes(temp / "plain.wav", SimpleWav(1, 1, 44100, 16, {0, 0}));
    ASSERT_EQ(Load("<region> loop_mode=one_shot sample=loop.wav\n"
                   "<region> sample=loop.wav loop_mode=one_shot\n"
                   "<region> loop_start=7 loop_end=8 sample=loop.wav\n"
                   "<region> loop_mode=loop_sustain sample=plain.wav\n"
                   "<region> loop_mode=loop_continuous loop_mode=sideways count=3\n"),
              kSfzLoaded);
    // A sample with a loop sets mode 2 over an earlier one_shot, while a one_shot after the sample
    // wins with 1. A sample without a loop leaves loop_sustain's 3 alone. In the last region an
    // unknown mode and then count follow loop_continuous, and the result is 1.
    EXPECT_EQ(Ints("loopmode"), (CInst::IntArray{2, 1, 2, 3, 1}));
    EXPECT_EQ(Ints("loopstart"), (CInst::IntArray{5, 5, 7, 0, 0}));
    // The file's loop end 50 becomes 51, but the opcode's 8 is taken as it stands. Points given
    // before the sample also win over those in the file, as the start of 7 shows.
    EXPECT_EQ(Ints("loopend"), (CInst::IntArray{51, 51, 8, 0, 0}));
    EXPECT_EQ(Ints("loopcount"), (CInst::IntArray{0, 0, 0, 0, 3}));
}

// Odd chunks carry the pad byte RIFF requires, as written files do; a walk that left it out
// would read the chunks after them a byte early and find no loop.
TEST_F(SfzTest, OddChunksBeforeTheLoopAreWalkedPastTheirPadByte)
{
    const std::vector<std::vector<WavChunk>> layouts = {
        {{"note", {1, 2, 3}}, {"LIST", {'I', 'N', 'F', 'O'}}},
        {{"LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 1, 0, 0, 0, 'x'}}},
    };
    for (const std::vector<WavChunk>& before : layouts)
    {
        const std::vector<uint8_t> wav = WavWithLoop(3, 4, before);
        // Index of the byte after the first extra chunk: the RIFF header, the format chunk with
        // its header, then the extra chunk's header and bytes. For the 3-byte note that is 12 + 8
        // + 16 + 8 + 3 = 47.
        const size_t firstOdd = 12 + 8 + 16 + 8 + before[0].bytes.size();
        ASSERT_EQ(wav[firstOdd], 0) << "pad byte";
        WriteBytes(temp / "odd.wav", wav);
        ASSERT_EQ(Load("<region> sample=odd.wav\n"), kSfzLoaded);
        EXPECT_EQ(Ints("loopstart"), CInst::IntArray{3});
    }
}

TEST_F(SfzTest, ACorruptChunkSizeEndsTheWalk)
{
    std::vector<uint8_t> wav = WavWithLoop(3, 4, {{"junk", {1, 2}}});
    // The junk chunk (after "RIFF", "WAVE" and the 16-byte format chunk) claims 2 GB.
    size_t junkSize = 12 + 8 + 16 + 4;
    // The size is little-endian, so setting its two upper bytes turns 2 into 0x7fff0002, far past
    // the end of the file.
    wav[junkSize + 3] = 0x7f;
    wav[junkSize + 2] = 0xff;
    WriteBytes(temp / "bad.wav", wav);
    // The bad chunk costs the region its loop but not the load. The start of 9 from the opcode
    // stays, and the mode remains 0 because no loop was found.
    ASSERT_EQ(Load("<region> loop_start=9 sample=bad.wav\n"), kSfzLoaded);
    EXPECT_EQ(Ints("loopstart"), CInst::IntArray{9});
    EXPECT_EQ(Ints("loopmode"), CInst::IntArray{0});
    int32_t start = 0;
    int32_t end = 0;
    EXPECT_FALSE(CInstSFZ::ReadSampleLoop(temp / "bad.wav", start, end));
    EXPECT_FALSE(CInstSFZ::ReadSampleLoop(temp / "missing.wav", start, end));
}

TEST_F(SfzTest, StatusesOfFailedLoads)
{
    ASSERT_EQ(Load("<region> lokey=3\n"), kSfzLoaded);
    // The sample value has no WAV name in it, which fails the whole file. The lists are then
    // empty: neither the new lokey 4 nor the 3 of the load before it remains.
    EXPECT_EQ(Load("<region> lokey=4 sample=piano.aiff\n"), kSfzNotParsed);
    EXPECT_TRUE(Ints("lokey").empty());
    EXPECT_TRUE(Samples().empty());
    // Two loads give two pairs. A failed load sends its status and bus like a good one, so
    // receivers learn that the old lists are gone.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 0, 1}));

    // Load would create the file it names, so the path is set by hand here.
    path->stringValue = temp / "missing.sfz";
    TriggerLoad();
    EXPECT_EQ(component->R2L_GetInt(0, 1), kSfzNotOpened);
    EXPECT_TRUE(Ints("lokey").empty());
}

TEST_F(SfzTest, EmptyFilesAndTextAfterAZeroByte)
{
    EXPECT_EQ(Load(""), kSfzLoaded);
    EXPECT_TRUE(Ints("lokey").empty());
    std::string text = "<region> lokey=2\n";
    // Appended as a character, because a zero inside a literal would end the text there. Load
    // writes the whole string, so the second region does reach the file, and the loader must stop
    // at the zero byte.
    text += '\0';
    text += "<region> lokey=3\n";
    EXPECT_EQ(Load(text), kSfzLoaded);
    EXPECT_EQ(Ints("lokey"), CInst::IntArray{2});
}

TEST_F(SfzTest, TabsAreNotSeparators)
{
    // Only the space after 14 ends the token, so lokey's value is "12\thikey=14". Its number stops
    // at the tab and gives 12, and hikey keeps its default of 127. The comma stops pan at 1 in the
    // same way.
    ASSERT_EQ(Load("<region> lokey=12\thikey=14 pan=1,5\n"), kSfzLoaded);
    EXPECT_EQ(Ints("lokey"), CInst::IntArray{12});
    EXPECT_EQ(Ints("hikey"), CInst::IntArray{127});
    EXPECT_EQ(Floats("pan"), CInst::FloatArray{1});
}

TEST_F(SfzTest, SavesOnlyItsMarker)
{
    std::vector<uint8_t> bytes = SaveData(component);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x69, 0x07, 0, 0}));
    // Nothing is asserted after these loads: an exception from either the component's own bytes or
    // an empty stream is what would fail the test.
    LoadData(component, bytes, 200);
    LoadData(component, {}, 110);
}

// A large instrument loads in time proportional to its text: 3 MB of regions (with "\n" line
// ends, so "\r\n" never appears) and 3 MB of a sample value that never names a WAV file. Each
// took from half a minute to many minutes when every token searched the rest of the text.
TEST_F(SfzTest, LargeFilesLoadInLinearTime)
{
    const std::string region = "<region> lokey=1 hikey=2 pan=3 volume=-4 tune=5\n";
    std::string regions;
    // The text is made of whole copies of a 48-byte region, so dividing its size by the region's
    // gives the exact number of regions: 3,000,000 / 48 = 62,500.
    while (regions.size() < 3'000'000)
        regions += region;
    std::string unnamed = "<region> lokey=1 sample=piano";
    while (unnamed.size() < 3'000'000)
        unnamed += " part\n";
    struct Case
    {
        std::string text;
        int32_t status;
        size_t regions;
    };
    for (const Case& c : {Case{regions, kSfzLoaded, regions.size() / region.size()},
                          Case{unnamed, kSfzNotParsed, 0}})
    {
        // Pumping runs the load on this thread, so its CPU time covers the work, while time spent
        // waiting on a busy machine isn't counted.
        const double start = ThreadCpuSeconds();
        EXPECT_EQ(Load(c.text), c.status);
        EXPECT_LT(ThreadCpuSeconds() - start, 10.0);
        EXPECT_EQ(Ints("tune").size(), c.regions);
    }
}

// The instrument and its samples are read after the pass that asked, with the audio mutex free,
// and the lists and status go out in a later pass.
TEST_F(SfzTest, TheFilesAreReadOutsideThePassAndTheInstrumentGoesOutInALaterOne)
{
    WriteBytes(temp / "a.wav", WavWithLoop(3, 4));
    // Written by hand and not through Load, which would pump to the end and hide the steps
    // between.
    std::ofstream(temp / "instrument.sfz", std::ios::binary) << "<region> sample=a.wav lokey=7\n";
    path->stringValue = temp / "instrument.sfz";
    ScopedSlowStepProbe probe;
    {
        platform::GuiPassScope pass;
        component->L2R_TriggerId(component->NewPassId(), 1);
    }
    // The trigger has only queued the work: inside the pass no file was touched and no list
    // changed.
    EXPECT_TRUE(probe.Steps().empty());
    EXPECT_TRUE(Ints("lokey").empty());
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("sfz file"));
    // After the first pump the file has been read but nothing has been sent. The second pump
    // publishes the lists and then triggers the status and the bus.
    EXPECT_TRUE(watcher->triggers.empty());
    platform::GuiThread::Get().Pump();
    EXPECT_EQ(Ints("lokey"), CInst::IntArray{7});
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1}));
}
