/*
 * Drives a preset manager through linked sources and direct calls, then checks the preset values,
 * output triggers, engine state and plug-in reports that follow. Tests build their own
 * ManagerSchematic, add presets first and then set the program count, because the count resizes
 * the linked presets; stored values are written directly after that. Firing a source pushes its
 * value into the manager or preset, while some inputs are merely set and get read when the manager
 * needs them. Several tests end by checking that the engine's nesting and pause counters are back
 * at zero.
 */
#include "ComponentBytes.h"
#include "PresetManagerFixture.h"

#include "asm/CodeGuard.h"
#include "engine/AudioEngineLock.h"
#include "platform/Archive.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "primitives/system/InstPresetBypass.h"
#include "streams/InstStreamVstOutput.h"
#include "support/PaintReads.h"
#include "support/RebuildCounter.h"
#include "support/SlowStepProbe.h"

#include <gtest/gtest.h>

namespace
{

// The constructor registers the manager in two places, its module and its engine. Detach clears
// both and Attach restores both; the size of one at the end shows that attaching again leaves no
// duplicate entry.
TEST(PresetManagerTest, ConstructionRegistersWithModuleAndEngine)
{
    ManagerSchematic s;
    EXPECT_EQ(s.schematic.root->m_presetManager, s.manager);
    EXPECT_EQ(s.schematic.synth.m_presetManagers, std::vector<CInstPresetManager*>{s.manager});
    s.manager->Detach();
    EXPECT_EQ(s.schematic.root->m_presetManager, nullptr);
    EXPECT_TRUE(s.schematic.synth.m_presetManagers.empty());
    s.manager->Attach();
    EXPECT_EQ(s.schematic.root->m_presetManager, s.manager);
    EXPECT_EQ(s.schematic.synth.m_presetManagers.size(), 1u);
}

// Host parameters come first, sorted by order, and an array takes one index for each element. Here
// the array with order 2 takes 0 to 2, the orders 5, 7 and 8 take 3, 4 and 5, and the string and
// the hidden float follow at 6 and 7 although their orders 0 and 1 are the lowest.
TEST(PresetManagerTest, ParameterTableSortsHostParametersFirst)
{
    ManagerSchematic s;
    auto* late = s.AddPreset<CInstPresetFloat>("late", 5);
    auto* text = s.AddPreset<CInstPresetString>("text", 0);
    auto* hidden = s.AddPreset<CInstPresetFloat>("hidden", 1);
    // False on this input takes the float out of the host's parameters, so it is sorted behind
    // them whatever its order.
    s.Source(5, kCtBoolean, hidden)->boolValue = false;
    auto* array = s.AddPreset<CInstPresetFloatArray>("arr", 2);
    // The length has to be set before the count is asked for, since the three elements add three
    // to it: 3 + 1 + 1 + 1 gives 6.
    SetArrayShape(array, 3, 1);
    auto* bypass = s.AddPreset<CInstPresetBypass>("bypass", 7);
    auto* secondBypass = s.AddPreset<CInstPresetBypass>("bypass2", 8);

    EXPECT_EQ(s.manager->GetParameterCount(), 6) << "counted before the table is built";
    s.manager->BuildParameterTable();
    EXPECT_EQ(s.manager->GetParameterCount(), 6);
    // With two bypass presets the manager remembers the one with the lower order; the other still
    // gets an index of its own.
    EXPECT_EQ(s.manager->m_bypassPreset, bypass);
    EXPECT_EQ(array->m_firstParamIndex, 0);
    EXPECT_EQ(late->m_firstParamIndex, 3);
    EXPECT_EQ(bypass->m_firstParamIndex, 4);
    EXPECT_EQ(secondBypass->m_firstParamIndex, 5);
    EXPECT_EQ(text->m_firstParamIndex, 6) << "not a host parameter: after the host ones";
    EXPECT_EQ(hidden->m_firstParamIndex, 7);

    struct Case
    {
        int32_t index;
        const char* name;
        int32_t type;
    };
    // Element names count from one, so index 0 is "arr-1" and index 2 is "arr-3". Index 6 belongs
    // to the string preset but lies past the host parameters, and so answers like -1, with an
    // empty name and type 0.
    for (const Case& c : {Case{0, "arr-1", 1}, Case{2, "arr-3", 1}, Case{3, "late", 0},
                          Case{4, "bypass", 4}, Case{6, "", 0}, Case{-1, "", 0}})
    {
        EXPECT_EQ(s.manager->GetParameterName(c.index), c.name) << c.index;
        EXPECT_EQ(s.manager->GetParameterType(c.index), c.type) << c.index;
    }
    EXPECT_EQ(s.manager->GetParameter(7), 0.0f);
    s.manager->SetParameter(3, 0.75f);
    EXPECT_FLOAT_EQ(late->m_value, 0.75f);
    EXPECT_FLOAT_EQ(s.manager->GetParameter(3), 0.75f);
    // The element is the index less the array's first index: 1 - 0 picks the middle one of three.
    s.manager->SetParameter(1, 0.5f);
    EXPECT_EQ(array->m_value, (std::vector<float>{0, 0.5f, 0}));
    // Index 6 is the string preset and 100 is past the whole table; both calls only have to
    // return.
    s.manager->SetParameter(6, 0.5f);
    s.manager->SetParameter(100, 0.5f);
}

// A value on the preset's input 1 is reported to the plug-in as automation, a touch on input 8 as
// the begin of an edit. The two are separate: the value alone begins no edit and the touch sends
// no value.
TEST(PresetManagerTest, AutomationReachesThePluginForTableIndicesOnly)
{
    ManagerSchematic s;
    auto* preset = s.AddPreset<CInstPresetFloat>("p");
    RecordingInst* value = s.Source(1, kCtFloat, preset);
    RecordingInst* touch = s.Source(8, kCtBoolean, preset);
    // Reports carry the index that the table assigns, here 0, so the table is built before the
    // first source fires.
    s.manager->BuildParameterTable();

    value->floatValue = 0.25f;
    s.Fire(value);
    touch->boolValue = true;
    s.Fire(touch);
    EXPECT_EQ(s.plugin.automated, (std::vector<std::pair<int32_t, float>>{{0, 0.25f}}));
    EXPECT_EQ(s.plugin.edits, (std::vector<std::pair<int32_t, bool>>{{0, true}}));

    // Reports from a preset without an assigned index go nowhere.
    s.manager->R2L_PresetFloatAutomation(-1, 1.0f, 0);
    // The table holds one parameter, so 1 is the first index past its end.
    s.manager->R2L_PresetFloatAutomation(1, 1.0f, 0);
    s.manager->R2L_PresetFloatAutomationRecording(-1, 1, 0);
    EXPECT_EQ(s.plugin.automated.size(), 1u);
    EXPECT_EQ(s.plugin.edits.size(), 1u);
}

TEST(PresetManagerTest, ProgramCountInput)
{
    ManagerSchematic s;
    auto* preset = s.AddPreset<CInstPresetFloat>("p");
    RecordingInst* names = s.Recorder(3, kCtString);
    s.SetProgramCount(3);
    EXPECT_EQ(preset->GetProgramCount(), 3);
    EXPECT_EQ(names->triggers.size(), 1u);
    // The text gives the current and the last program counted from zero, then the number of
    // programs.
    EXPECT_EQ(s.manager->R2L_GetString(0, 0), "PRESET prog=0/2 total=3");
    EXPECT_EQ(s.manager->R2L_GetString(0, 3), "Program 1\r\nProgram 2\r\nProgram 3");

    // Program 2 is valid among three programs. With two left the last index is 1, and both the
    // manager and the preset have to move there.
    s.manager->SelectProgram(2, true, false);
    s.SetProgramCount(2);
    EXPECT_EQ(s.manager->m_currentProgram, 1) << "clamped into the new count";
    EXPECT_EQ(preset->m_currentProgram, 1);

    // The manager keeps a count it cannot use, but does not pass it on: the preset stays at its
    // two programs.
    for (int32_t count : {0, 20000})
    {
        s.SetProgramCount(count);
        EXPECT_EQ(s.manager->m_programCount, count);
        EXPECT_EQ(preset->GetProgramCount(), 2) << count;
    }
    // The loop above ended on 20000, so zero is set again to get the text for an empty manager.
    s.SetProgramCount(0);
    EXPECT_EQ(s.manager->R2L_GetString(0, 0), "PRESET no programs");

    // A new link does not hand the presets a count they cannot hold.
    s.SetProgramCount(20000);
    auto* late = s.AddPreset<CInstPresetFloat>("late");
    EXPECT_EQ(late->GetProgramCount(), 1);
    const std::string listing = s.manager->R2L_GetString(0, 3);
    // The listing has no line end after its last name, so the lines are the separators plus one.
    // The search moves on by two to step over the whole separator.
    size_t lines = 1;
    for (size_t at = listing.find("\r\n"); at != std::string::npos;
         at = listing.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 9999u) << "the listing stops at the program limit";
}

// The value, the triggers and the engine state are checked for a normal switch, for one that keeps
// the audio running and for one without triggers.
TEST(PresetManagerTest, SelectProgramFollowsTheBatchOptions)
{
    ManagerSchematic s;
    auto* preset = s.AddPreset<CInstPresetFloat>("p");
    s.SetProgramCount(4);
    // Written after the count is set, as the preset holds a single program until then. The four
    // values differ so that the live value tells which program was selected.
    preset->m_values = {0.1f, 0.2f, 0.3f, 0.4f};
    RecordingInst* before = s.Recorder(4, kCtTrigger);
    RecordingInst* after = s.Recorder(5, kCtTrigger);
    RecordingInst* current = s.Recorder(1, kCtInt);
    RecordingInst* options = s.Source(6, kCtInt);

    bool changingSeen = false;
    int32_t pauseSeen = -1;
    // The flag and the pause last only as long as the switch, so they are sampled from inside the
    // trigger; once SelectProgram has returned they are back to false and zero.
    after->onTrigger = [&](int32_t, int)
    {
        changingSeen = s.schematic.synth.m_settings->m_programChanging;
        pauseSeen = s.schematic.synth.m_audioPause.load();
    };
    s.manager->SelectProgram(10, true, false);
    EXPECT_EQ(s.manager->m_currentProgram, 3) << "beyond the last program: the last one";
    EXPECT_FLOAT_EQ(preset->m_value, 0.4f);
    EXPECT_EQ(before->triggers.size(), 1u);
    EXPECT_EQ(current->triggers.size(), 1u);
    EXPECT_EQ(after->triggers.size(), 1u);
    EXPECT_TRUE(changingSeen);
    EXPECT_EQ(pauseSeen, 1) << "bit 0 clear: audio paused during the switch";
    EXPECT_FALSE(s.schematic.synth.m_settings->m_programChanging);
    EXPECT_EQ(s.schematic.synth.m_audioPause.load(), 0);
    EXPECT_EQ(s.schematic.synth.m_batchNesting, 0);

    // The source is not fired: the manager reads its options input when it switches.
    options->intValue = kBatchKeepAudioRunning;
    s.manager->SelectProgram(1, true, false);
    EXPECT_EQ(pauseSeen, 0);
    EXPECT_FLOAT_EQ(preset->m_value, 0.2f);

    // Without the trigger flag only the presets switch.
    s.manager->SelectProgram(0, false, false);
    // The two earlier switches fired this output once each; the silent one adds nothing.
    EXPECT_EQ(after->triggers.size(), 2u);
    EXPECT_FLOAT_EQ(preset->m_value, 0.1f);
    // The suppression has to end with the switch, or later switches would stay silent too.
    EXPECT_EQ(s.schematic.synth.m_suppressPresetTriggers, 0);

    // Only the upper end is clamped. The manager takes -3 as it is, while the preset keeps the
    // value of program 0.
    s.manager->SelectProgram(-3, true, false);
    EXPECT_EQ(s.manager->m_currentProgram, -3) << "a negative index is not raised";
    EXPECT_FLOAT_EQ(preset->m_value, 0.1f);
}

// A program switch made in a pass switches the values at once and leaves the rebuild of the
// audio code to the GUI thread after the pass, where the code is made executable with the audio
// mutex free. A batch that ends before that rebuild, even one that only relinks, rebuilds fully,
// and the rebuild after the pass then has nothing left to do.
TEST(PresetManagerTest, AProgramSwitchInAPassRebuildsTheAudioAfterThePass)
{
    // The clock and the GUI scope are declared before the schematic, so they outlive it. Queued
    // GUI work waits for the pump below, which lets the test decide when the pass is over.
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope gui{clock};
    ManagerSchematic s;
    SetRunMode(2);
    ClearGeneratedCodeFault();
    // A compiled output gives the engine audio code that a program switch has to rebuild.
    auto* output = new CInstStreamVstOutput(s.schematic.root, {200, 10});
    s.schematic.root->m_content->AddComponent(output);
    output->Rebuild();
    ASSERT_TRUE(output->IsCompiled());
    auto* preset = s.AddPreset<CInstPresetFloat>("p");
    s.SetProgramCount(3);
    preset->m_values = {0.1f, 0.2f, 0.3f};
    RecordingInst* options = s.Source(6, kCtInt);
    const auto pump = []
    {
        // Pumps until nothing is left, because a task that runs may queue another.
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    };
    // Both locks are released when the lambda returns, so a pump made afterwards finds the audio
    // mutex free.
    const auto switchInAPass = [&](int32_t program)
    {
        // A pass: the GUI lock, then the audio mutex.
        std::lock_guard<RankedMutex> lock(platform::GuiThread::Get().GetGuiMutex());
        AudioEngineGuard hold;
        s.manager->SelectProgram(program, true, false);
    };
    // Work queued by the setup is run off first; otherwise it would be counted as a rebuild caused
    // by the switch.
    pump();
    RebuildCounter rebuilds(&s.schematic.synth);
    ScopedSlowStepProbe probe;
    switchInAPass(1);
    EXPECT_FLOAT_EQ(preset->m_value, 0.2f);
    EXPECT_EQ(rebuilds.count, 0);
    EXPECT_TRUE(probe.Steps("audio code").empty());
    pump();
    EXPECT_EQ(rebuilds.count, 1);
    EXPECT_TRUE(probe.RanOutsideTheMutex("audio code"));
    EXPECT_TRUE(output->IsCompiled());

    rebuilds.count = 0;
    // This switch is not pumped, so its rebuild is still owed when the relinking batch below
    // begins.
    switchInAPass(2);
    options->intValue = kBatchRelinkOnly;
    s.manager->SelectProgram(0, true, false);
    EXPECT_EQ(rebuilds.count, 1) << "the owed rebuild, made by the relinking batch";
    pump();
    EXPECT_EQ(rebuilds.count, 1);
    EXPECT_TRUE(output->IsCompiled());
    // The relink option is still set from above and the debt is paid, so the count stays where it
    // was.
    s.manager->SelectProgram(1, true, false);
    EXPECT_EQ(rebuilds.count, 1) << "nothing owed: the batch only relinks";
}

// With no current program (-1), a reset of all programs and a one-program chunk select no
// program: every preset stays on the program it has.
TEST(PresetManagerTest, NoCurrentProgramStaysWithoutOne)
{
    for (bool chunk : {false, true})
    {
        SCOPED_TRACE(chunk ? "one-program chunk" : "reset all programs");
        ManagerSchematic s;
        auto* preset = s.AddPreset<CInstPresetFloat>("p");
        s.SetProgramCount(3);
        preset->m_values = {0.1f, 0.2f, 0.3f};
        s.manager->SelectProgram(1, true, false);
        ASSERT_EQ(preset->m_currentProgram, 1);
        std::vector<uint8_t> bytes;
        if (chunk)
        {
            void* data = nullptr;
            // The chunk is taken while program 1 is current, and its bytes are copied so that the
            // later calls on the manager cannot affect them.
            const int32_t size = s.manager->GetChunk(&data, true);
            ASSERT_GT(size, 0);
            bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        }
        RecordingInst* program = s.Source(1, kCtInt);
        // The -1 is set but not fired, because a fired index out of range is ignored.
        // ReapplyPrograms reads the input and keeps the value.
        program->intValue = -1;
        s.manager->ReapplyPrograms(true);
        ASSERT_EQ(s.manager->m_currentProgram, -1);

        // One way loads the saved program back, the other fires the reset of all programs. Both go
        // through a batch that could select a program at its end.
        if (chunk)
            EXPECT_TRUE(
                s.manager->SetChunk(bytes.data(), static_cast<int32_t>(bytes.size()), true));
        else
            s.Fire(s.Source(10, kCtTrigger));
        EXPECT_EQ(s.manager->m_currentProgram, -1);
        EXPECT_EQ(preset->m_currentProgram, 1);
        EXPECT_EQ(s.schematic.synth.m_batchNesting, 0);
    }
}

TEST(PresetManagerTest, CurrentProgramInput)
{
    ManagerSchematic s;
    s.AddPreset<CInstPresetFloat>("p");
    s.SetProgramCount(3);
    RecordingInst* program = s.Source(1, kCtInt);
    RecordingInst* after = s.Recorder(5, kCtTrigger);
    // With three programs and 0 current, the first 2 switches, 5 and -1 are out of range, and the
    // last 2 is already current. That leaves one switch and one trigger.
    for (int32_t index : {2, 5, -1, 2})
    {
        program->intValue = index;
        s.Fire(program);
    }
    EXPECT_EQ(s.manager->m_currentProgram, 2);
    EXPECT_EQ(after->triggers.size(), 1u) << "out of range or unchanged: no switch";
}

// Names reach the manager one at a time, as a list, or by index, and a program without a name
// answers "Program" and its number counted from one.
TEST(PresetManagerTest, ProgramNames)
{
    ManagerSchematic s;
    s.AddPreset<CInstPresetFloat>("p");
    s.SetProgramCount(5);
    EXPECT_EQ(s.manager->GetProgramName(3), "Program 4");
    EXPECT_EQ(s.manager->GetProgramName(0), "Program 1");

    RecordingInst* name = s.Source(2, kCtString);
    RecordingInst* nameOut = s.Recorder(2, kCtString);
    name->stringValue = "A name longer than twenty-four characters";
    s.Fire(name);
    // The name input keeps the first 24 characters.
    EXPECT_EQ(s.manager->GetCurrentProgramName(), "A name longer than twent");
    EXPECT_EQ(nameOut->triggers.size(), 1u);
    // The full text differs from the 24 characters that were kept, yet it has to count as
    // unchanged.
    s.Fire(name);
    EXPECT_EQ(nameOut->triggers.size(), 1u) << "the same name fires nothing";

    // The store path keeps the name whole.
    RecordingInst* store = s.Source(4, kCtTrigger);
    s.Fire(store);
    EXPECT_EQ(s.manager->GetCurrentProgramName(), "A name longer than twenty-four characters");

    // The list is split at commas and line ends, blanks around a name are dropped, and the result
    // replaces all earlier names.
    RecordingInst* list = s.Source(5, kCtString);
    list->stringValue = " one , two\r\nthree";
    s.Fire(list);
    EXPECT_EQ(s.manager->m_programNames, (std::vector<std::string>{"one", "two", "three"}));

    // A negative index is ignored. An index past the end is lowered to the program count, so 100
    // becomes 5 and the list of three names grows to reach it.
    s.manager->SetProgramName(-1, "x");
    s.manager->SetProgramName(100, "last");
    EXPECT_EQ(s.manager->GetProgramName(5), "last") << "stored at the program count";
    // An empty name brings back the default one.
    s.manager->SetProgramName(3, "");
    EXPECT_EQ(s.manager->GetProgramName(3), "Program 4");

    // The manager keeps the count of 20000, but its list of names must not grow past the program
    // limit.
    s.SetProgramCount(20000);
    s.manager->SetProgramName(15000, "beyond");
    EXPECT_LE(s.manager->m_programNames.size(), 9999u);
}

// The manager's outputs change under the audio mutex (a program switch, a name): a paint, which
// never waits for it, answers its earlier copy while it is busy.
TEST(PresetManagerTest, APaintKeepsItsCopyOfTheOutputsWhileTheAudioMutexIsBusy)
{
    ManagerSchematic s;
    s.AddPreset<CInstPresetFloat>("p");
    s.SetProgramCount(3);
    RecordingInst* program = s.Source(1, kCtInt);
    RecordingInst* name = s.Source(2, kCtString);
    CInstPresetManager* manager = s.manager;
    // The first function is what a paint reads, joined to one string. The second changes the
    // program before the name, so "Third" goes to program 2 and the old and new strings differ.
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        s.schematic.synth,
        {[manager]
         {
             return std::to_string(manager->R2L_GetInt(manager->NewPassId(), 0)) + " " +
                    manager->R2L_GetString(manager->NewPassId(), 2) + " " +
                    manager->R2L_GetString(manager->NewPassId(), 3);
         },
         [&]
         {
             program->intValue = 2;
             s.Fire(program);
             name->stringValue = "Third";
             s.Fire(name);
         }});
}

TEST(PresetManagerTest, LockStoreAndReset)
{
    ManagerSchematic s;
    auto* preset = s.AddPreset<CInstPresetFloat>("p");
    s.SetProgramCount(2);
    // Linked and set but not fired: the preset asks for its default when it is reset.
    RecordingInst* defaultValue = s.Source(7, kCtFloat, preset);
    defaultValue->floatValue = 0.5f;
    RecordingInst* value = s.Source(1, kCtFloat, preset);
    RecordingInst* lock = s.Source(3, kCtBoolean);

    lock->boolValue = true;
    s.Fire(lock);
    EXPECT_TRUE(preset->m_locked);
    value->floatValue = 0.9f;
    s.Fire(value);
    // A locked preset takes the new live value but leaves its stored program alone.
    EXPECT_FLOAT_EQ(preset->m_values[0], 0.0f);
    lock->boolValue = false;
    s.Fire(lock);
    EXPECT_FALSE(preset->m_locked);
    EXPECT_FLOAT_EQ(preset->m_values[0], 0.9f) << "unlocking stores the live value";

    RecordingInst* resetCurrent = s.Source(9, kCtTrigger);
    // The manager reports this trigger input as not linked although a source was just linked to
    // it; the trigger still arrives.
    EXPECT_FALSE(s.manager->IsInputLinked(9));
    s.Fire(resetCurrent);
    EXPECT_FLOAT_EQ(preset->m_values[0], 0.5f);
    EXPECT_FLOAT_EQ(preset->m_value, 0.5f);
    EXPECT_EQ(s.schematic.synth.m_batchNesting, 0);

    // Neither value is the default, so the result shows that the reset reached the program that is
    // not current too.
    preset->m_values = {0.1f, 0.2f};
    RecordingInst* resetAll = s.Source(10, kCtTrigger);
    s.Fire(resetAll);
    EXPECT_EQ(preset->m_values, (std::vector<float>{0.5f, 0.5f}));
}

TEST(PresetManagerTest, ReapplyProgramsTakesTheInputs)
{
    ManagerSchematic s;
    auto* preset = s.AddPreset<CInstPresetFloat>("p");
    RecordingInst* count = s.Source(0, kCtInt);
    RecordingInst* program = s.Source(1, kCtInt);
    count->intValue = 4;
    program->intValue = 2;
    // Neither source has fired: the manager fetches the count and the program from its inputs
    // itself and hands them to the preset.
    s.manager->ReapplyPrograms(true);
    EXPECT_EQ(s.manager->m_programCount, 4);
    EXPECT_EQ(preset->GetProgramCount(), 4);
    EXPECT_EQ(preset->m_currentProgram, 2);

    // Four programs end at index 3. The manager takes the 7 from its input, and the preset stays
    // on the last program it was given.
    program->intValue = 7;
    s.manager->ReapplyPrograms(false);
    EXPECT_EQ(s.manager->m_currentProgram, 7) << "kept even when out of range";
    EXPECT_EQ(preset->m_currentProgram, 2);

    // One more than the limit of 9999, so the preset keeps its four programs.
    count->intValue = 10000;
    s.manager->ReapplyPrograms(true);
    EXPECT_EQ(preset->GetProgramCount(), 4);

    // The engine's refresh reaches the manager through the graph.
    count->intValue = 0;
    s.schematic.synth.RefreshPresetManagers();
    // A count of zero becomes one program here, whereas a zero fired into the input is kept as
    // zero.
    EXPECT_EQ(s.manager->m_programCount, 1);
    EXPECT_EQ(preset->GetProgramCount(), 1);
}

TEST(PresetManagerTest, RecordSavesBackByteForByte)
{
    ManagerSchematic s;
    s.manager->m_programNames = {"a", "b", "c"};
    // One less than the number of names: the record holds two names and "c" is dropped.
    s.manager->m_programCount = 2;
    s.manager->m_locked = true;
    const std::vector<uint8_t> bytes = SaveBytes(*s.manager);
    // Numbers take four bytes with the lowest first, and each name follows a byte with its length.
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 1, 'a', 1, 'b', 1, 2, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    ManagerSchematic loaded;
    LoadBytes(*loaded.manager, bytes, 170);
    EXPECT_EQ(loaded.manager->m_programNames, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SaveBytes(*loaded.manager), bytes);

    ManagerSchematic old;
    // This older form ends after the names, so loading it must not ask for the bytes that follow
    // them in the newer one.
    LoadBytes(*old.manager, {1, 0, 0, 0, 1, 'x'}, 20);
    EXPECT_EQ(old.manager->m_programNames, std::vector<std::string>{"x"});
    EXPECT_EQ(old.manager->m_programCount, 1);
    // The first four bytes announce 65535 names and only one follows, so the load has to fail with
    // an exception when the bytes run out.
    EXPECT_THROW(LoadBytes(*old.manager, {0xFF, 0xFF, 0, 0, 1, 'x'}, 170),
                 platform::ArchiveException);
}

} // namespace
