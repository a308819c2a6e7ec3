// The preset storage components: program and bank files (header fields, id, version and magic
// rules, failures that leave the presets as they were), the preset table text both ways, and
// the list of parameter names.

#include "engine/PresetManagerFixture.h"

#include "engine/TimedEventScheduler.h"
#include "platform/AudioThread.h"
#include "platform/sys/GuiPass.h"
#include "primitives/system/InstPresetFiles.h"
#include "support/ManualGuiLoop.h"
#include "support/PaintReads.h"
#include "support/SlowStepProbe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

namespace
{

// The byte at the lowest offset becomes the highest: 00 00 00 07 reads as 7. There is no bounds
// check, so a caller first makes sure that four bytes exist from the given offset on.
uint32_t BigEndianAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
           uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// The length is passed on, so zero bytes stay in the result and do not end it; the program name
// check relies on that.
std::string TextAt(const std::vector<uint8_t>& bytes, size_t at, size_t size)
{
    return std::string(reinterpret_cast<const char*>(bytes.data() + at), size);
}

// Two float presets of three programs, linked to a manager and to every storage component. The
// GUI thread runs when the test pumps it.
struct StorageSchematic : ManualGuiLoop, ManagerSchematic
{
    // Fill writes indices 0 to 2, one for each program, so the program count is set to three
    // before it.
    StorageSchematic()
    {
        gain = AddPreset<CInstPresetFloat>("Gain", 1);
        pan = AddPreset<CInstPresetFloat>("Pan", 2);
        SetProgramCount(3);
        Fill(1);
    }

    // The bases in use give values that never meet: Fill(1) sets gain to 1, 2, 3 and pan to 10,
    // 11, 12, while Fill(50) sets 50, 51, 52 and 500, 501, 502. A value left from one fill
    // therefore can't pass for a value of another.
    void Fill(float base)
    {
        for (int32_t i = 0; i < 3; ++i)
        {
            gain->m_values[i] = base + static_cast<float>(i);
            pan->m_values[i] = base * 10 + static_cast<float>(i);
        }
    }

    // A copy of all six values, gain and pan in turn for each program: 1, 10, 2, 11, 3, 12 after
    // Fill(1). Tests take it before and after a step and compare the two exactly.
    std::vector<float> Values()
    {
        std::vector<float> values;
        for (int32_t i = 0; i < 3; ++i)
        {
            values.push_back(gain->m_values[i]);
            values.push_back(pan->m_values[i]);
        }
        return values;
    }

    // A storage component linked to both presets, with a source on every input but the last
    // and a recorder on every output but the first.
    template <typename T> T* AddStorage()
    {
        // Output 0 is what ties a storage component to its presets, so it gets no recorder.
        auto* storage = new T(schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(storage);
        schematic.Link(storage, 0, gain, 0);
        schematic.Link(storage, 0, pan, 0);
        // The lists describe only the component added last. After a save and then a load have been
        // added, inputs[0] is the load's path, and the save can no longer be set through this
        // list.
        inputs.clear();
        // The last input is the trigger, which Run pulls by its number. Adding one to the index,
        // and not taking one from the size, keeps the unsigned comparison right even for a
        // component without inputs.
        for (size_t i = 0; i + 1 < storage->m_inputs.size(); ++i)
            inputs.push_back(Source(static_cast<int>(i), storage->m_inputs[i]->GetType(), storage));
        outputs.clear();
        fired.clear();
        // The captured index is the component's own output number, so a 1 in the fired list means
        // output 1, although its recorder stands at outputs[0].
        for (size_t o = 1; o < storage->m_outputs.size(); ++o)
        {
            RecordingInst* recorder = schematic.Add(1, 0, storage->m_outputs[o]->GetType());
            schematic.Link(storage, static_cast<int>(o), recorder, 0);
            recorder->onTrigger = [this, o](int32_t, int) { fired.push_back(static_cast<int>(o)); };
            outputs.push_back(recorder);
        }
        return storage;
    }

    // Triggers the last input holding the GUI lock, as the GUI thread's state holders do; a
    // file read or written after the step, and what it brings in a later one.
    void Run(CInst* storage)
    {
        // Each run starts with an empty list, so that an expectation covers this run alone and not
        // the ones before it.
        fired.clear();
        {
            // The inner scope gives the lock back before Pump, so the file step does not run under
            // it.
            std::lock_guard<RankedMutex> gui(platform::GuiThread::Get().GetGuiMutex());
            storage->L2R_TriggerId(storage->NewPassId(),
                                   static_cast<int>(storage->m_inputs.size()) - 1);
        }
        Pump();
    }
    // Work that one round brings up waits for the next, hence two rounds. For a save the first
    // writes the file and the second fires the output; a load reads its file in the first and
    // changes the presets in the second.
    static void Pump()
    {
        platform::GuiThread::Get().Pump();
        platform::GuiThread::Get().Pump();
    }

    CInstPresetFloat* gain;
    CInstPresetFloat* pan;
    // Entry i feeds input i of the component added last; the trigger input has no entry.
    std::vector<RecordingInst*> inputs;
    std::vector<RecordingInst*> outputs;
    // Output numbers in the order they fired, so tests check the sequence as well as the set.
    std::vector<int> fired;
};

// Save inputs: 0 path, 1 names, 2 one program, 3 id, 4 version.
CInstPresetSave* AddSave(StorageSchematic& s, const std::string& path, bool oneProgram,
                         const std::string& id = "Abcd", int32_t version = 3,
                         const std::string& names = "")
{
    // Nothing is written here: the values wait in the sources until a trigger makes the component
    // read them. With five sources the trigger is input 5.
    auto* save = s.AddStorage<CInstPresetSave>();
    s.inputs[0]->stringValue = path;
    s.inputs[1]->stringValue = names;
    s.inputs[2]->boolValue = oneProgram;
    s.inputs[3]->stringValue = id;
    s.inputs[4]->intValue = version;
    return save;
}

// Load inputs: 0 path, 1 options, 2 one program, 3 id, 4 lowest, 5 highest (linked here).
CInstPresetLoad* AddLoad(StorageSchematic& s, const std::string& path, bool oneProgram,
                         const std::string& id = "Abcd", int32_t lowest = 0, int32_t highest = 10)
{
    // The options source keeps its initial value. With six sources the trigger is input 6.
    auto* load = s.AddStorage<CInstPresetLoad>();
    s.inputs[0]->stringValue = path;
    s.inputs[2]->boolValue = oneProgram;
    s.inputs[3]->stringValue = id;
    s.inputs[4]->intValue = lowest;
    s.inputs[5]->intValue = highest;
    return load;
}

// Walks the bank file from front to back: fixed header fields in big-endian order, a zeroed
// stretch, the chunk length, then the chunk. The offsets are written out as numbers, so any shift
// in the layout shows up here.
TEST(PresetFiles, BankFileHeaderAndChunk)
{
    TempFolder temp;
    StorageSchematic s;
    // Neither folder exists yet, so the save has to make both before it can write.
    const std::string path = temp / "deep/er/bank.fxb";
    CInstPresetSave* save = AddSave(s, path, false, "ab", 7, "A, B,,C");
    s.Run(save);
    EXPECT_EQ(s.fired, std::vector<int>{1});
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // A missing or short file must end the test here, because the helpers below index the bytes
    // without looking at the size.
    ASSERT_GT(bytes.size(), 167u);
    EXPECT_EQ(TextAt(bytes, 0, 4), "CcnK");
    // The field counts what follows it, leaving out the 4 magic bytes and its own 4: a file of 400
    // bytes would store 392.
    EXPECT_EQ(BigEndianAt(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(TextAt(bytes, 8, 4), "FBCh");
    EXPECT_EQ(BigEndianAt(bytes, 12), 1u);
    EXPECT_EQ(TextAt(bytes, 16, 4), "ab  ") << "the id padded with blanks";
    EXPECT_EQ(BigEndianAt(bytes, 20), 7u);
    // The program count, three as the fixture set it.
    EXPECT_EQ(BigEndianAt(bytes, 24), 3u);
    for (size_t at = 28; at < 156; ++at)
        EXPECT_EQ(bytes[at], 0) << at;
    // The chunk begins right behind its 4-byte length, at 160, and runs to the end of the file.
    EXPECT_EQ(BigEndianAt(bytes, 156), bytes.size() - 160);
    EXPECT_EQ(TextAt(bytes, 160, 3), "/C/");
    // The chunk repeats the version in the machine's own byte order, unlike the header. It follows
    // the three characters of "/C/" at the odd offset 163, so it is copied out and not read
    // through a cast pointer.
    int32_t version = 0;
    std::memcpy(&version, bytes.data() + 163, 4);
    EXPECT_EQ(version, 7);
    EXPECT_EQ(TextAt(bytes, 167, 4), "VqCa");
}

// A program file has a 28-byte name where the bank has its zeroed stretch, so its chunk length
// stands at 56 and its chunk at 60. The name given has no comma and therefore stays one name.
TEST(PresetFiles, ProgramFileNameIsCutTo27Characters)
{
    TempFolder temp;
    StorageSchematic s;
    const std::string path = temp / "one.fxp";
    CInstPresetSave* save =
        AddSave(s, path, true, "Abcd", -4, "A name that is longer than twenty-seven");
    s.Run(save);
    EXPECT_EQ(s.fired, std::vector<int>{1});
    const std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 60u);
    EXPECT_EQ(TextAt(bytes, 8, 4), "FPCh");
    EXPECT_EQ(BigEndianAt(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(BigEndianAt(bytes, 20), 0u) << "a negative version is 0";
    EXPECT_EQ(BigEndianAt(bytes, 24), 1u);
    // The text up to and including the blank after "than" is 27 characters; the 28th byte must be
    // zero, so that the cut name still ends inside its field.
    EXPECT_EQ(TextAt(bytes, 28, 28), std::string("A name that is longer than ") + '\0');
    EXPECT_EQ(BigEndianAt(bytes, 56), bytes.size() - 60);
    EXPECT_EQ(TextAt(bytes, 60, 3), "/C/");
    // Again seven bytes into the chunk, 60 + 7, but with another last letter than in a bank, where
    // the marker is at 160 + 7.
    EXPECT_EQ(TextAt(bytes, 67, 4), "VqCc");
}

// Saves, overwrites every value and loads again, so that equal values can only come from the file.
TEST(PresetFiles, BankRoundTripRestoresEveryProgram)
{
    TempFolder temp;
    StorageSchematic s;
    const std::vector<float> saved = s.Values();
    const std::string path = temp / "bank.fxb";
    // Commas and line breaks both part the names, and the blank before "Two" is dropped. The load
    // hands the list back with line breaks only.
    s.Run(AddSave(s, path, false, "Abcd", 4, "One, Two\r\nThree"));
    s.Fill(50);
    CInstPresetLoad* load = AddLoad(s, path, false);
    s.Run(load);
    // Names (1) and version (4) fire before success (2), so whatever listens to output 2 can
    // already read both.
    EXPECT_EQ(s.fired, (std::vector<int>{1, 4, 2}));
    EXPECT_EQ(s.Values(), saved);
    EXPECT_EQ(load->m_version, 4);
    EXPECT_EQ(load->R2L_GetInt(0, 4), 4);
    EXPECT_EQ(load->R2L_GetString(0, 1), "One\r\nTwo\r\nThree");
}

// The save writes its file after the pass and fires in a later one; a load triggered on the
// audio thread (host MIDI) is handed to the GUI thread, reads its file after the pass, and
// reads the presets in a later step. Each file step sees the audio mutex free.
TEST(PresetFiles, FilesAreReadAndWrittenOutsideEveryPassAndAHostMidiLoadLeavesTheBlock)
{
    TempFolder temp;
    StorageSchematic s;
    const std::vector<float> saved = s.Values();
    const std::string path = temp / "bank.fxb";
    // Records the slow steps by name, so the test can ask whether a step ran and whether the audio
    // mutex was free at that time.
    ScopedSlowStepProbe probe;
    CInstPresetSave* save = AddSave(s, path, false);
    {
        platform::GuiPassScope pass;
        save->L2R_TriggerId(save->NewPassId(), 5);
    }
    // Closing the pass writes nothing by itself. The rounds are pumped one at a time from here on,
    // to see the write and the output fire separately.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(s.fired.empty());
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(probe.RanOutsideTheMutex("preset file write"));
    EXPECT_TRUE(s.fired.empty());
    platform::GuiThread::Get().Pump();
    EXPECT_EQ(s.fired, std::vector<int>{1});

    s.Fill(50);
    CInstPresetLoad* load = AddLoad(s, path, false);
    // The scope makes this plain thread count as the audio thread. Joining it before the checks
    // means they read the presets and the probe with no other thread at work.
    std::thread audio(
        [load]
        {
            platform::AudioThreadScope audioThread;
            load->L2R_TriggerId(load->NewPassId(), 6);
        });
    audio.join();
    // The audio thread has only passed the request on: no file was read, no batch is left open and
    // the presets still hold the Fill(50) values.
    EXPECT_TRUE(probe.Steps("preset file read").empty());
    EXPECT_EQ(s.schematic.synth.m_batchNesting.load(), 0);
    EXPECT_NE(s.Values(), saved);
    {
        // The handed-over trigger, in a pass of the GUI thread.
        platform::GuiPassScope pass;
        s.schematic.synth.m_scheduler->RunDueGuiEvents();
    }
    EXPECT_TRUE(probe.Steps("preset file read").empty());
    // This round only reads the file. Presets and outputs must wait for the next one, so the
    // checks between the two rounds hold them to their old state.
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("preset file read"));
    EXPECT_NE(s.Values(), saved);
    EXPECT_TRUE(s.fired.empty());
    platform::GuiThread::Get().Pump();
    EXPECT_EQ(s.Values(), saved);
    EXPECT_EQ(s.fired, (std::vector<int>{1, 4, 2}));
}

TEST(PresetFiles, AnAccentedPathIsWrittenAndReadUnderItsUtf8Name)
{
    // The system's text is Windows-1252 (0xE9 is e acute); the file system names it in UTF-8.
    TempFolder temp;
    StorageSchematic s;
    const std::vector<float> saved = s.Values();
    const std::string path = temp.Path() + "/caf\xE9/bank.fxb";
    s.Run(AddSave(s, path, false));
    // A hex escape takes in every hex digit that follows it, so the slash right after the last
    // escape is what ends it, here and in the path above.
    EXPECT_TRUE(std::filesystem::exists(temp / "caf\xC3\xA9/bank.fxb"));
    s.Fill(50);
    // The load gets the same Windows-1252 path as the save, so both directions have to convert it.
    s.Run(AddLoad(s, path, false));
    EXPECT_EQ(s.fired, (std::vector<int>{1, 4, 2}));
    EXPECT_EQ(s.Values(), saved);
}

// With index 1 current, only that program goes into the file. Gain there is 2 when saved and 51
// after Fill(50); the load brings back 2, while index 0 stays at 50.
TEST(PresetFiles, ProgramRoundTripRestoresTheCurrentProgram)
{
    TempFolder temp;
    StorageSchematic s;
    s.manager->SelectProgram(1, true, false);
    const float gain = s.gain->m_values[1];
    const std::string path = temp / "one.fxp";
    s.Run(AddSave(s, path, true));
    s.Fill(50);
    CInstPresetLoad* load = AddLoad(s, path, true);
    s.Run(load);
    EXPECT_EQ(s.fired, (std::vector<int>{1, 4, 2}));
    EXPECT_FLOAT_EQ(s.gain->m_values[1], gain);
    EXPECT_FLOAT_EQ(s.gain->m_values[0], 50) << "other programs untouched";
}

// One row of the rule table: how the file is written, what the load asks for, and whether it may
// succeed.
struct LoadRuleCase
{
    const char* name;
    bool saveOneProgram;
    bool loadOneProgram;
    const char* savedId;
    const char* loadId;
    int32_t savedVersion;
    int32_t lowest;
    int32_t highest; // -1: input 5 unlinked
    bool loads;
};

TEST(PresetFiles, MagicIdAndVersionRules)
{
    // The bounds include their ends and are set right before use: 5 to 2 becomes 5 to 5, which
    // still admits version 5, and -5 to 0 becomes 0 to 0, which admits version 0. An id is
    // compared in its four-character form, so "ab" finds the padded "ab  " and "Abcdef" counts as
    // "Abcd".
    const LoadRuleCase cases[] = {
        {"bank as program", false, true, "Abcd", "Abcd", 1, 0, 10, false},
        {"program as bank", true, false, "Abcd", "Abcd", 1, 0, 10, false},
        {"two-character id", false, false, "ab", "ab", 1, 0, 10, true},
        {"id differs", false, false, "Abcd", "Abce", 1, 0, 10, false},
        {"longer id: its first four", false, false, "Abcd", "Abcdef", 1, 0, 10, true},
        {"below the range", false, false, "Abcd", "Abcd", 2, 3, 10, false},
        {"above the range", false, false, "Abcd", "Abcd", 11, 0, 10, false},
        {"upper bound unlinked", false, false, "Abcd", "Abcd", 900, 3, -1, true},
        {"upper raised to lower", false, false, "Abcd", "Abcd", 5, 5, 2, true},
        {"negative lower is 0", false, false, "Abcd", "Abcd", 0, -5, 0, true},
    };
    for (const LoadRuleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A folder and a schematic of its own for each row, so no file, link or value carries
        // over.
        TempFolder temp;
        StorageSchematic s;
        const std::string path = temp / "file";
        s.Run(AddSave(s, path, c.saveOneProgram, c.savedId, c.savedVersion));
        const std::vector<float> saved = s.Values();
        s.Fill(50);
        const std::vector<float> changed = s.Values();
        // Built without AddLoad, which gives input 5 a number in every case; one row needs that
        // input without a link.
        auto* load = s.AddStorage<CInstPresetLoad>();
        s.inputs[0]->stringValue = path;
        s.inputs[2]->boolValue = c.loadOneProgram;
        s.inputs[3]->stringValue = c.loadId;
        s.inputs[4]->intValue = c.lowest;
        if (c.highest >= 0)
            s.inputs[5]->intValue = c.highest;
        else
            for (CLink* link : std::vector<CLink*>(load->m_inputs[5]->m_links))
            {
                // The loop runs over a copy of the link list, so taking links off the input can't
                // upset the iteration.
                link->Disconnect(true);
                link->Delete();
            }
        s.Run(load);
        if (c.loads)
        {
            EXPECT_EQ(s.fired, (std::vector<int>{1, 4, 2}));
            EXPECT_EQ(load->m_version, c.savedVersion);
        }
        else
        {
            // A refused load still fires the names output, then failure (3) in place of version
            // and success.
            EXPECT_EQ(s.fired, (std::vector<int>{1, 3}));
            EXPECT_EQ(s.Values(), changed);
        }
    }
}

TEST(PresetFiles, ABrokenFileLeavesEveryPresetAsItWas)
{
    TempFolder temp;
    StorageSchematic s;
    const std::string path = temp / "bank.fxb";
    s.Run(AddSave(s, path, false));
    const std::vector<uint8_t> bytes = ReadBytes(path);
    s.Fill(50);
    const std::vector<float> changed = s.Values();
    CInstPresetLoad* load = AddLoad(s, path, false);
    // Every cut of the file, and a chunk with a count far larger than the file.
    for (size_t size = 0; size < bytes.size(); size += 7)
    {
        WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
        s.Run(load);
        EXPECT_EQ(s.fired, (std::vector<int>{1, 3})) << size;
        EXPECT_EQ(s.Values(), changed) << size;
    }
    std::vector<uint8_t> huge = bytes;
    // Four equal bytes give 0x7F7F7F7F, or 2139062143 programs, in either byte order. The load
    // must refuse such a count and leave the presets alone.
    for (size_t at = 175; at < 179; ++at)
        huge[at] = 0x7F; // the program count of the chunk
    WriteBytes(path, huge);
    s.Run(load);
    EXPECT_EQ(s.fired, (std::vector<int>{1, 3}));
    EXPECT_EQ(s.Values(), changed);
    // No file: a missing one, a folder, and an empty name, which names the schematic's folder.
    s.schematic.synth.m_schematicPath = temp / "song.vqm";
    for (const std::string& missing : {temp / "missing.fxb", temp.Path(), std::string()})
    {
        s.inputs[0]->stringValue = missing;
        s.Run(load);
        EXPECT_EQ(s.fired, (std::vector<int>{1, 3})) << missing;
        EXPECT_EQ(s.Values(), changed) << missing;
    }
}

TEST(PresetFiles, AnUnwritablePathFiresTheFailureOutput)
{
    TempFolder temp;
    // A plain file stands where the path needs a folder, so "blocker/sub" can't be made and the
    // save has to fail.
    WriteBytes(temp / "blocker", {1});
    StorageSchematic s;
    CInstPresetSave* save = AddSave(s, temp / "blocker/sub/bank.fxb", false);
    s.Run(save);
    // A save fires one output only: 1 for success, 2 for failure.
    EXPECT_EQ(s.fired, std::vector<int>{2});
    s.inputs[0]->stringValue = temp.Path();
    s.Run(save);
    EXPECT_EQ(s.fired, std::vector<int>{2}) << "a folder is no file";
}

TEST(PresetFiles, ARelativePathGoesBelowTheSchematicFolder)
{
    TempFolder temp;
    StorageSchematic s;
    // The path names the schematic's file; relative names start from the folder that holds it. The
    // file itself need not exist.
    s.schematic.synth.m_schematicPath = temp / "song.vqm";
    // The backslash counts as a folder separator, and the missing "presets" folder is made.
    s.Run(AddSave(s, "presets\\bank.fxb", false));
    EXPECT_EQ(s.fired, std::vector<int>{1});
    EXPECT_TRUE(std::filesystem::exists(temp / "presets/bank.fxb"));
}

TEST(PresetText, RoundTripsThroughTheTableText)
{
    StorageSchematic s;
    const std::vector<float> saved = s.Values();
    auto* write = s.AddStorage<CInstPresetToPlainText>();
    s.inputs[0]->stringValue = "A, B,,C";
    s.Run(write);
    EXPECT_EQ(s.fired, (std::vector<int>{1, 2}));
    const std::string text = write->R2L_GetString(0, 1);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the text begins with these two lines.
    EXPECT_EQ(text.rfind("Preset Table Format\r\nNumber of programs = 3\r\n", 0), 0u) << text;

    s.Fill(50);
    auto* read = s.AddStorage<CInstPresetFromPlainText>();
    // The list now belongs to the reading component, since AddStorage refilled it; the writing one
    // keeps its old source.
    s.inputs[0]->stringValue = text;
    s.Run(read);
    EXPECT_EQ(s.fired, (std::vector<int>{1, 2}));
    EXPECT_EQ(s.Values(), saved);
    // Three programs: "C" has no column, and an empty name is no name.
    EXPECT_EQ(read->R2L_GetString(0, 1), "A\r\nB");

    s.Fill(60);
    const std::vector<float> changed = s.Values();
    s.inputs[0]->stringValue = "not a table";
    s.Run(read);
    // Both ways of ending fire the names output first; here the names are also emptied, so a
    // failed read does not go on showing "A" and "B".
    EXPECT_EQ(s.fired, (std::vector<int>{1, 3}));
    EXPECT_EQ(s.Values(), changed);
    EXPECT_EQ(read->R2L_GetString(0, 1), "");
}

// A trigger changes the order text under the audio mutex: a paint, which never waits for it,
// answers its earlier copy while it is busy.
TEST(PresetShowOrder, APaintKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    StorageSchematic s;
    // The first callable is the read a paint makes, the second the trigger that changes the text
    // behind it.
    auto* show = s.AddStorage<CInstPresetShowOrder>();
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        s.schematic.synth, {[show] { return show->R2L_GetString(0, 1); }, [&] { s.Run(show); }});
}

TEST(PresetShowOrder, ListsParameterNamesByOrder)
{
    StorageSchematic s;
    // Gain was added first but has the higher order, so listing Pan first shows that the order
    // number decides and not the sequence of adding.
    s.gain->m_order = 5;
    s.pan->m_order = 1;
    auto* show = s.AddStorage<CInstPresetShowOrder>();
    s.Run(show);
    EXPECT_EQ(s.fired, std::vector<int>{1});
    EXPECT_EQ(show->R2L_GetString(0, 1), "Pan\r\nGain");

    // A schematic with no presets and no manager: the text is empty, yet the output still fires
    // once, so listeners learn of the empty list.
    TestSchematic empty;
    auto* alone = new CInstPresetShowOrder(empty.root, {0, 0});
    empty.root->m_content->AddComponent(alone);
    RecordingInst* recorder = empty.Add(1, 0, kCtString);
    empty.Link(alone, 1, recorder, 0);
    alone->L2R_TriggerId(3, 1);
    EXPECT_EQ(alone->R2L_GetString(0, 1), "");
    EXPECT_EQ(recorder->triggers.size(), 1u);
}

} // namespace
