/*
 * Drives the float array and string presets through their inputs, host parameters, saved bytes,
 * chunk values and table text, and compares live and stored values afterwards. ArraySchematic and
 * StringSchematic wire recording components to one preset, and a test sets a source's value and
 * triggers it. Saved data is written by hand with StreamBytes, so older versions and impossible
 * counts can be loaded as well. CountTornPaintReads serves the two threaded tests: one thread
 * switches programs under the audio mutex while the other reads under the drawing mutex, and a
 * value mixed from two programs counts as torn.
 */
#include "../graph/GraphFixture.h"
#include "ComponentBytes.h"

#include "engine/AudioEngineLock.h"
#include "engine/InstPresetFloatArray.h"
#include "engine/InstPresetString.h"
#include "engine/Synth.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "primitives/flow/ArrayValue.h"
#include "support/AddressSpaceLimit.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace
{

// A paint (which holds the engine's drawing mutex) reads a preset while another thread switches
// between two programs under the audio mutex, as a host's program changes do, until the paint has
// read a whole program's value many times (a minute at most). Answers the reads that were neither
// program's value whole; a read that found the mutex busy since the start answers nothing yet.
int CountTornPaintReads(CSynth& engine, const std::function<void(int32_t)>& switchTo,
                        const std::function<int(bool& whole)>& paintRead)
{
    std::atomic<bool> painting{true};
    std::thread host(
        [&]
        {
            // The program flips between 1 and 0. The guard is taken anew in each round, so the
            // audio mutex is released between two switches.
            for (int32_t program = 1; painting.load(); program ^= 1)
            {
                AudioEngineGuard lock;
                switchTo(program);
            }
        });
    int torn = 0;
    int whole = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Empty reads do not add to whole, so the loop goes on past them; the deadline ends it if too
    // few whole values ever arrive.
    while (whole < 500 && std::chrono::steady_clock::now() < deadline)
    {
        // Held for one read and released at the end of the round, as a series of separate paints
        // would do.
        std::lock_guard paint(engine.m_redrawMutex);
        bool isWhole = false;
        torn += paintRead(isWhole);
        whole += isWhole ? 1 : 0;
    }
    // The host thread looks at this flag before each switch, so it has to be cleared before the
    // join.
    painting = false;
    host.join();
    // Without this check, a run in which the reads all came back empty would report no torn reads
    // and pass.
    EXPECT_GE(whole, 500);
    return torn;
}

// One float array preset with its connections: input 9 takes the default, 1 the length, 2 the
// selected element and 3 that element's value. Output 0 gives the array and output 3 a trigger.
// The preset starts with one program and no elements.
struct ArraySchematic
{
    ArraySchematic()
    {
        // The run mode is process-wide, and in plug-in mode the length input is ignored, so a mode
        // left over from another test would break SetLength.
        platform::ResetProcessState();
        preset = new CInstPresetFloatArray(schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(preset);
        fallback = schematic.Add(0, 1, kCtFloat);
        schematic.Link(fallback, 0, preset, 9);
        length = schematic.Add(0, 1, kCtInt);
        schematic.Link(length, 0, preset, 1);
        selected = schematic.Add(0, 1, kCtInt);
        schematic.Link(selected, 0, preset, 2);
        element = schematic.Add(0, 1, kCtFloat);
        schematic.Link(element, 0, preset, 3);
        out = schematic.Add(1, 0, kCtFloatArray);
        schematic.Link(preset, 0, out, 0);
        before = schematic.Add(1, 0, kCtTrigger);
        schematic.Link(preset, 3, before, 0);
    }
    // Tests set a source's value field and then call this to send it, under a new pass id. The
    // fallback source is not fired: the preset fetches the default itself when it fills programs
    // or elements.
    void Fire(RecordingInst* source) { source->m_outputs[0]->L2R_TriggerId(preset->NewPassId()); }
    void SetLength(int32_t n)
    {
        length->intValue = n;
        Fire(length);
    }

    TestSchematic schematic;
    CInstPresetFloatArray* preset = nullptr;
    RecordingInst* fallback = nullptr;
    RecordingInst* length = nullptr;
    RecordingInst* selected = nullptr;
    RecordingInst* element = nullptr;
    RecordingInst* out = nullptr;
    RecordingInst* before = nullptr;
};

TEST(PresetFloatArrayTest, HostParametersMapToElements)
{
    ArraySchematic s;
    s.SetLength(4);
    // Parameters 10 to 13 now belong to the four elements. Parameter 12 is element 12 - 10 = 2,
    // and its name counts from one: "Gain-3".
    s.preset->m_firstParamIndex = 10;
    RecordingInst* name = s.schematic.Add(0, 1, kCtString);
    name->stringValue = "Gain";
    s.schematic.Link(name, 0, s.preset, 4);
    EXPECT_EQ(s.preset->GetParamCount(), 4);
    EXPECT_EQ(s.preset->GetElementIndex(12), 2);
    EXPECT_EQ(s.preset->GetHostParamName(12), "Gain-3");
    // 20 - 10 = 10 is past the end and is cut to the last element, 3. Parameter 9 lies below the
    // first one and gets the name without a number.
    EXPECT_EQ(s.preset->GetElementIndex(20), 3);
    EXPECT_EQ(s.preset->GetHostParamName(9), "Gain");
    // Writing uses the same cut, so parameter 20 sets element 3. The value goes into the live
    // array and into program 0, the current one.
    s.preset->SetFromHost(20, 0.5f);
    EXPECT_EQ(s.preset->m_value, (std::vector<float>{0, 0, 0, 0.5f}));
    EXPECT_EQ(s.preset->m_values[0], s.preset->m_value);
    EXPECT_FLOAT_EQ(s.preset->GetHostValue(20), 0.5f);
}

TEST(PresetFloatArrayTest, EmptyArrayIgnoresElementInputs)
{
    ArraySchematic s;
    EXPECT_EQ(s.preset->GetParamCount(), 0);
    // With a length of 0 there is no element to write, so the array stays empty and output 3 does
    // not fire.
    s.Fire(s.element);
    s.Fire(s.schematic.Add(0, 1, kCtTrigger));
    EXPECT_TRUE(s.before->triggers.empty());
    EXPECT_TRUE(s.preset->m_value.empty());
}

TEST(PresetFloatArrayTest, ElementBeyondShortenedLengthIsNotWritten)
{
    ArraySchematic s;
    s.SetLength(4);
    s.selected->intValue = 9;
    s.Fire(s.selected);
    EXPECT_EQ(s.preset->m_selected, 3) << "the selected element is clamped to the length";
    // Shortening leaves the selection at 3, and a write to element 3 of two is dropped. Firing the
    // selection again cuts 9 to 1, after which 0.7 lands in the last element.
    s.SetLength(2);
    s.element->floatValue = 0.7f;
    s.Fire(s.element);
    EXPECT_EQ(s.preset->m_value, (std::vector<float>{0, 0}));
    s.Fire(s.selected);
    EXPECT_EQ(s.preset->m_selected, 1);
    s.Fire(s.element);
    EXPECT_EQ(s.preset->m_value, (std::vector<float>{0, 0.7f}));
}

TEST(PresetFloatArrayTest, HostValueBeyondStoredProgramsIsNotStored)
{
    ArraySchematic s;
    s.SetLength(2);
    s.preset->m_firstParamIndex = 0;
    // Only program 0 is stored, so index 3 has no entry in m_values. The host's value still
    // reaches the live array, while the stored programs are neither changed nor extended.
    s.preset->m_currentProgram = 3;
    s.preset->SetFromHost(1, 0.4f);
    EXPECT_EQ(s.preset->m_value, (std::vector<float>{0, 0.4f}));
    EXPECT_EQ(s.preset->m_values, (std::vector<std::vector<float>>{{0, 0}}));
}

TEST(PresetFloatArrayTest, LengthInputIgnoredInPluginMode)
{
    ArraySchematic s;
    // This has to follow the fixture's construction, as its constructor resets the process state.
    SetRunMode(1);
    s.SetLength(4);
    EXPECT_EQ(s.preset->GetParamCount(), 0);
    platform::ResetProcessState();
}

TEST(PresetFloatArrayTest, LoadsVersionsAndSavesBack)
{
    // Version 170 holds the program count, the common length, the programs' floats, the lock byte,
    // the live array and the order as a float. The live {5, 6} differs from both programs, which
    // shows that it is loaded from its own place.
    const std::vector<uint8_t> bytes =
        StreamBytes().I32(2).I32(2).F32(1).F32(2).F32(3).F32(4).U8(1).F32(5).F32(6).F32(2.5f).data;
    ArraySchematic s;
    LoadBytes(*s.preset, bytes, 170);
    EXPECT_EQ(s.preset->m_value, (std::vector<float>{5, 6}));
    EXPECT_TRUE(s.preset->m_locked);
    EXPECT_EQ(SaveBytes(*s.preset), bytes);

    ArraySchematic old;
    // Version 60 ends after the lock byte. The live array is then taken from the stored program.
    LoadBytes(*old.preset, StreamBytes().I32(1).I32(2).F32(1).F32(2).U8(0).data, 60);
    EXPECT_EQ(old.preset->m_value, (std::vector<float>{1, 2}));
    ArraySchematic integerOrder;
    // Version 90 already has the live array but stores the order as an integer.
    LoadBytes(*integerOrder.preset, StreamBytes().I32(1).I32(1).F32(1).U8(0).F32(3).I32(7).data,
              90);
    EXPECT_EQ(integerOrder.preset->m_order, 7.0f);

    ArraySchematic corrupt;
    // 100000 programs of 100000 floats make 10,000,000,000 values, more than a 32-bit product can
    // hold, and no data follows the two counts.
    EXPECT_THROW(LoadBytes(*corrupt.preset, StreamBytes().I32(100000).I32(100000).data, 170),
                 platform::ArchiveException);
}

// A stored array of 131,072 floats under a manager of 9,999 programs: every program would
// hold a copy, 5 GB in all. The count is refused, logged, and the programs stay as stored;
// within the bound a count still copies the array into every program.
TEST(PresetFloatArrayTest, AProgramCountWhoseCopiesPassTheBoundIsRefused)
{
    const int32_t length = 131072;
    StreamBytes stored;
    // The version 170 fields again: one program, the lock byte, the live array and the order.
    stored.I32(1).I32(length);
    for (int32_t k = 0; k < length; ++k)
        stored.F32(float(k));
    stored.U8(0);
    for (int32_t k = 0; k < length; ++k)
        stored.F32(float(k));
    stored.F32(0);
    ArraySchematic s;
    LoadBytes(*s.preset, stored.data, 170);
    ASSERT_EQ(s.preset->GetParamCount(), length);
    // The block runs in a child process, so neither the 256 MiB limit on further address space nor
    // the new program count reaches the rest of this test. The limit is far below the 5 GB of
    // copies, so trying to make them could not succeed. The first result is kept before the second
    // count changes it: 3 programs must still be accepted after the refusal. Exit code 0 stands
    // for both parts holding.
    EXPECT_EXIT(
        {
            LimitAddressSpaceGrowth(size_t(256) << 20);
            CapturedLog log;
            s.preset->L2R_SetNProgs(9999, 0, false);
            const bool kept = s.preset->GetProgramCount() == 1 && log.Count("9999 programs") == 1;
            s.preset->L2R_SetNProgs(3, 0, false);
            std::_Exit(kept && s.preset->GetProgramCount() == 3 &&
                               s.preset->m_values[2].size() == size_t(length)
                           ? 0
                           : 1);
        },
        testing::ExitedWithCode(0), "");

    // Stored programs and length whose product passes the bound are damage, even with every
    // byte there: 16 programs of 2^20 floats and the live array.
    const int32_t programs = 16;
    // The stored programs alone use up the bound, and the live array takes the total past it.
    const int32_t longLength = int32_t(kMaxArrayElements / programs);
    std::vector<uint8_t> whole = StreamBytes().I32(programs).I32(longLength).data;
    // After the 8 bytes of counts come 17 arrays of four-byte floats and 5 bytes for the lock byte
    // and the order. As no byte is missing, the refusal has to come from the size itself.
    whole.resize(whole.size() + size_t(programs + 1) * size_t(longLength) * 4 + 5, 0);
    ArraySchematic damaged;
    EXPECT_THROW(LoadBytes(*damaged.preset, whole, 170), platform::ArchiveException);
}

TEST(PresetFloatArrayTest, ChunkWithFewerProgramsFillsDefault)
{
    ArraySchematic saved;
    saved.SetLength(2);
    saved.preset->L2R_SetNProgs(3, 0, false);
    saved.preset->m_values = {{1, 1}, {2, 2}, {3, 3}};
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::kStore);
    saved.preset->SaveValues(out, false, false);

    ArraySchematic loaded;
    // The default is a single float. Programs 3 and 4, which the chunk does not reach, get it
    // repeated over the length of 2.
    loaded.fallback->floatValue = 0.5f;
    loaded.SetLength(2);
    loaded.preset->L2R_SetNProgs(5, 0, false);
    platform::MemFile in(file.GetBytes());
    platform::Archive archive(in, platform::Archive::kLoad);
    loaded.preset->LoadValues(archive, false);
    EXPECT_EQ(loaded.preset->m_values, (std::vector<std::vector<float>>{
                                           {1, 1}, {2, 2}, {3, 3}, {0.5f, 0.5f}, {0.5f, 0.5f}}));
}

TEST(PresetFloatArrayTest, TableCells)
{
    ArraySchematic s;
    s.SetLength(2);
    s.preset->L2R_SetNProgs(2, 0, false);
    s.preset->m_values = {{1, 2}, {3, 4}};
    s.preset->m_value = {5, 6};
    std::string text;
    s.preset->ValuesToText(text, true);
    // The first line gives the length in brackets. A row per element follows, with its number from
    // one, two tabs and the values. Passing true gives the live value, passing false a column per
    // program, so program 0's {1, 2} runs down the first column.
    EXPECT_EQ(text, "(2)\r\n1\t\t5.000000\r\n2\t\t6.000000");
    text.clear();
    s.preset->ValuesToText(text, false);
    EXPECT_EQ(text, "(2)\r\n1\t\t1.000000\t3.000000\r\n2\t\t2.000000\t4.000000");

    s.fallback->floatValue = 0.5f;
    // One row for a preset of two elements: its cells 7 and 8 go to element 0 of programs 0 and 1.
    // The length stays 2, and element 1 takes the default in both programs.
    std::string_view in = "(1)\r\n1\t\t7\t8\r\n";
    s.preset->ValuesFromText(in, false);
    EXPECT_EQ(s.preset->m_values, (std::vector<std::vector<float>>{{7, 0.5f}, {8, 0.5f}}));
    // The opening bracket is missing, so no length can be read; the preset reports this by
    // throwing an int.
    std::string_view bad = "1)";
    EXPECT_THROW(s.preset->ValuesFromText(bad, false), int);
}

TEST(PresetStringTest, NeverAHostParameter)
{
    TestSchematic schematic;
    auto* preset = new CInstPresetString(schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(preset);
    EXPECT_FALSE(preset->IsHostParameter());
    // No value is compared afterwards: the call just has to return for a preset that is not a host
    // parameter.
    preset->SetFromHost(0, 1.0f);
    EXPECT_EQ(preset->GetPresetTypeName(), "String");
}

TEST(PresetStringTest, InputProgramsAndRecord)
{
    TestSchematic schematic;
    auto* preset = new CInstPresetString(schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(preset);
    RecordingInst* source = schematic.Add(0, 1, kCtString);
    // On the string preset, input 1 is the value and input 3 the default, unlike the array preset
    // with its default on 9.
    schematic.Link(source, 0, preset, 1);
    RecordingInst* fallback = schematic.Add(0, 1, kCtString);
    fallback->stringValue = "none";
    schematic.Link(fallback, 0, preset, 3);
    source->stringValue = "hello";
    source->m_outputs[0]->L2R_TriggerId(preset->NewPassId());
    EXPECT_EQ(preset->m_value, "hello");
    // Recording put "hello" into program 0 as well as the live value. Growing to two programs
    // keeps it there, and the new program takes the default.
    preset->L2R_SetNProgs(2, 0, false);
    EXPECT_EQ(preset->m_values, (std::vector<std::string>{"hello", "none"}));
    preset->L2R_SetCurrentProg(1, 0, false);
    EXPECT_EQ(preset->R2L_GetString(0, 0), "none");

    // The order of fields is the array preset's without the common length: count, programs, lock
    // byte, live text, order. The second load uses version 100, where the order is still an
    // integer.
    const std::vector<uint8_t> bytes =
        StreamBytes().I32(2).Str("a").Str("bc").U8(0).Str("bc").F32(1.5f).data;
    LoadBytes(*preset, bytes, 170);
    EXPECT_EQ(SaveBytes(*preset), bytes);
    LoadBytes(*preset, StreamBytes().I32(1).Str("a").U8(0).Str("a").I32(4).data, 100);
    EXPECT_EQ(preset->m_order, 4.0f);
    // A count of 1000 is within the program limit, but the bytes of a single string cannot fill
    // it.
    EXPECT_THROW(LoadBytes(*preset, StreamBytes().I32(1000).Str("a").data, 170),
                 platform::ArchiveException);
}

TEST(PresetFloatArrayTest, EmptyArraysAreBoundedByTheProgramLimit)
{
    // Empty arrays take no bytes, so only the program limit bounds their count.
    ArraySchematic limit;
    LoadBytes(*limit.preset, StreamBytes().I32(9999).I32(0).U8(0).F32(1.0f).data, 170);
    EXPECT_EQ(limit.preset->GetProgramCount(), 9999);
    EXPECT_EQ(limit.preset->GetParamCount(), 0);

    // One above the limit and one below zero. Both must fail before the preset takes over the
    // count.
    for (int32_t programs : {10000, -1})
    {
        ArraySchematic over;
        EXPECT_THROW(
            LoadBytes(*over.preset, StreamBytes().I32(programs).I32(0).U8(0).F32(1.0f).data, 170),
            platform::ArchiveException)
            << programs;
        EXPECT_EQ(over.preset->GetProgramCount(), 1) << "nothing was resized";
    }
}

TEST(PresetFloatArrayTest, SurplusArraysInAChunkAreSkipped)
{
    ArraySchematic s;
    s.SetLength(1);
    s.preset->L2R_SetNProgs(2, 0, false);
    // In chunk values an array carries its own length. The preset's length is 1, so the second
    // array loses its 9, and the third is skipped as there are two programs. The 7 behind them
    // shows whether reading stopped at the right byte.
    platform::MemFile in(
        StreamBytes().I32(3).I32(1).F32(1).I32(2).F32(2).F32(9).I32(1).F32(3).I32(7).data);
    platform::Archive archive(in, platform::Archive::kLoad);
    s.preset->LoadValues(archive, false);
    EXPECT_EQ(s.preset->m_values, (std::vector<std::vector<float>>{{1}, {2}}));
    EXPECT_EQ(archive.Get<int32_t>(), 7) << "what follows the preset's values still reads";

    // Skipping a surplus has its limits: a count of a million, with four bytes behind it, is
    // refused.
    platform::MemFile huge(StreamBytes().I32(1000000).I32(0).data);
    platform::Archive hugeArchive(huge, platform::Archive::kLoad);
    EXPECT_THROW(s.preset->LoadValues(hugeArchive, false), platform::ArchiveException);
}

// Wires just the default on input 3; tests that need another source or an output link it
// themselves.
struct StringSchematic
{
    StringSchematic()
    {
        preset = new CInstPresetString(schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(preset);
        fallback = schematic.Add(0, 1, kCtString);
        fallback->stringValue = "none";
        schematic.Link(fallback, 0, preset, 3);
    }
    TestSchematic schematic;
    CInstPresetString* preset = nullptr;
    RecordingInst* fallback = nullptr;
};

TEST(PresetStringTest, TableCellsAreEscaped)
{
    StringSchematic s;
    s.preset->L2R_SetNProgs(3, 0, false);
    s.preset->m_values = {"a\\b", "tab\there", "two\r\nlines"};
    s.preset->m_value = "live";
    std::string text;
    s.preset->ValuesToText(text, false);
    // A tab separates programs and a line break ends the row, so inside a cell both are written as
    // a backslash and letters. The backslash itself is doubled, or a text containing a backslash
    // and a "t" would read back as a tab.
    EXPECT_EQ(text, "a\\\\b\ttab\\there\ttwo\\r\\nlines");
    std::string current;
    s.preset->ValuesToText(current, true);
    EXPECT_EQ(current, "live");

    StringSchematic read;
    read.preset->L2R_SetNProgs(4, 0, false);
    const std::string row = text + "\r\nnext row";
    std::string_view in = row;
    read.preset->ValuesFromText(in, false);
    // Three cells for four programs, so the last one takes the default. The view then starts at
    // the line break, and the next row is still there to be read.
    EXPECT_EQ(read.preset->m_values,
              (std::vector<std::string>{"a\\b", "tab\there", "two\r\nlines", "none"}));
    EXPECT_EQ(in, "\r\nnext row");

    read.preset->L2R_SetCurrentProg(1, 0, false);
    // For the current program a single cell is stored: the leading blanks are dropped and "only"
    // goes to program 1.
    std::string_view one = "  only\tsurplus cell\r\n";
    read.preset->ValuesFromText(one, true);
    EXPECT_EQ(read.preset->m_values[1], "only");
    EXPECT_EQ(one, "\r\n") << "the rest of the line is cut off";

    // Index 9 is outside the four stored programs, so there is nowhere to put the cell and the
    // call throws.
    read.preset->m_currentProgram = 9;
    std::string_view outside = "x";
    EXPECT_THROW(read.preset->ValuesFromText(outside, true), int);
}

TEST(PresetStringTest, ProgramMessages)
{
    StringSchematic s;
    RecordingInst* valueOut = s.schematic.Add(1, 0, kCtString);
    s.schematic.Link(s.preset, 0, valueOut, 0);
    s.preset->L2R_SetNProgs(3, 0, false);
    // The first program exists from the start with an empty text; the two added ones take the
    // default.
    EXPECT_EQ(s.preset->m_values, (std::vector<std::string>{"", "none", "none"}));
    s.preset->m_values[0] = "a";
    s.preset->L2R_SetNProgs(2, 0, false);
    EXPECT_EQ(s.preset->m_values, (std::vector<std::string>{"a", "none"}))
        << "dropping programs keeps the first ones";
    // Asking for 0 programs still leaves one. With the last argument true the kept program is
    // reset as well, so "a" gives way to the default.
    s.preset->L2R_SetNProgs(0, 0, true);
    EXPECT_EQ(s.preset->m_values, (std::vector<std::string>{"none"}));

    s.preset->L2R_SetNProgs(2, 0, false);
    s.preset->m_values[1] = "second";
    // Counted before the refused switch to program 2, so the later total of one more also shows
    // that the refusal sent nothing, although it was forced.
    const size_t triggers = valueOut->triggers.size();
    s.preset->L2R_SetCurrentProg(2, 0, true);
    EXPECT_EQ(s.preset->m_currentProgram, 0) << "a program beyond the stored ones";
    s.preset->L2R_SetCurrentProg(1, 0, false);
    EXPECT_EQ(s.preset->m_value, "second");
    EXPECT_EQ(valueOut->triggers.size(), triggers + 1);
    s.preset->L2R_SetCurrentProg(1, 0, false);
    EXPECT_EQ(valueOut->triggers.size(), triggers + 1) << "the same program, not forced";

    s.preset->m_value = "edited";
    // Saving copies the live text into program 1. Clearing then puts the default into both the
    // stored and the live value, and the two calls together send one more trigger.
    s.preset->L2R_SaveCurrentProg(0);
    EXPECT_EQ(s.preset->m_values, (std::vector<std::string>{"none", "edited"}));
    s.preset->L2R_ClearCurrentProg(0, true);
    EXPECT_EQ(s.preset->m_values, (std::vector<std::string>{"none", "none"}));
    EXPECT_EQ(s.preset->m_value, "none");
    EXPECT_EQ(valueOut->triggers.size(), triggers + 2);
}

TEST(PresetStringTest, ChunkValuesSkipSurplusStrings)
{
    StringSchematic s;
    s.preset->L2R_SetNProgs(2, 0, false);
    // "c" has no program and is read past, so "after" comes next. The second load continues in the
    // same archive with a count of 1, and program 1 falls back to the default and does not keep
    // "b".
    platform::MemFile in(
        StreamBytes().I32(3).Str("a").Str("b").Str("c").Str("after").I32(1).Str("x").data);
    platform::Archive archive(in, platform::Archive::kLoad);
    s.preset->LoadValues(archive, false);
    EXPECT_EQ(s.preset->m_values, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(archive.ReadString(), "after");
    s.preset->LoadValues(archive, false);
    EXPECT_EQ(s.preset->m_values, (std::vector<std::string>{"x", "none"}));

    platform::MemFile huge(StreamBytes().I32(1000000).Str("a").data);
    platform::Archive hugeArchive(huge, platform::Archive::kLoad);
    EXPECT_THROW(s.preset->LoadValues(hugeArchive, false), platform::ArchiveException);
}

TEST(PresetStringTest, APaintReadsOneProgramsValueWholeWhileAHostThreadSwitchesPrograms)
{
    StringSchematic s;
    s.preset->L2R_SetNProgs(2, 0, false);
    // 65,536 equal letters each: a half-copied text would mix the letters or have another length,
    // and so match neither.
    const std::string first(1 << 16, 'a');
    const std::string second(1 << 16, 'b');
    s.preset->m_values = {first, second};
    // The switch is forced, so it is carried out even if that program is already current. An empty
    // read counts as neither whole nor torn.
    const int torn = CountTornPaintReads(
        s.schematic.synth, [&](int32_t program) { s.preset->L2R_SetCurrentProg(program, 0, true); },
        [&](bool& whole)
        {
            const std::string value = s.preset->R2L_GetString(s.preset->NewPassId(), 0);
            whole = value == first || value == second;
            return whole || value.empty() ? 0 : 1;
        });
    EXPECT_EQ(torn, 0);
}

TEST(PresetFloatArrayTest, APaintReadsOneProgramsArrayWholeWhileAHostThreadSwitchesPrograms)
{
    ArraySchematic s;
    s.SetLength(4096);
    s.preset->L2R_SetNProgs(2, 0, false);
    s.preset->m_values = {CInst::FloatArray(4096, 1.0f), CInst::FloatArray(4096, 2.0f)};
    const int torn = CountTornPaintReads(
        s.schematic.synth, [&](int32_t program) { s.preset->L2R_SetCurrentProg(program, 0, true); },
        [&](bool& whole)
        {
            // The answer is a pointer, and the array behind it is scanned after the call.
            // CountTornPaintReads holds the drawing mutex until this function returns, so the scan
            // is covered too.
            const CInst::FloatArray* array = s.preset->R2L_GetFloatArray(s.preset->NewPassId(), 0);
            if (array == nullptr || array->empty())
                return 0;
            // Whole means 4096 floats equal to the first one. Program 0 is filled with 1 and
            // program 1 with 2, so a mix of both would break the equality, whichever comes first.
            const float first = array->front();
            whole = array->size() == 4096 &&
                    std::all_of(array->begin(), array->end(), [&](float x) { return x == first; });
            return whole ? 0 : 1;
        });
    EXPECT_EQ(torn, 0);
}

} // namespace
