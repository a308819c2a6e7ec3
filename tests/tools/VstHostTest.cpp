/*
 * Runs the command-line host as a child process on a small test plug-in and judges it from
 * outside, by exit status, printed text and the files it leaves. Tests that need files write them
 * into a temporary folder, pass their paths as arguments and read the results back. The expected
 * statuses are 0 for success, 1 for a failure at work, 2 for a wrong call and 3 when the plug-in
 * gives no effect. Status and sizes are asserted before samples are indexed, so a failed run stops
 * the test there.
 */
#include "TestWav.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Some tests start the host from another folder, so this path and the plug-in's must be absolute.
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kTestPlugin = VELMORANT_HOST_TEST_PLUGIN;

ProgramRun RunHost(const std::vector<std::string>& args)
{
    return RunProgram(kHost, args);
}

// A 16-bit PCM WAVE file of frames frames on two channels: left 0.5, right -0.25.
void WriteStereoWav(const std::string& path, uint32_t frames, uint32_t rate)
{
    // Full scale is 32768, so 16384 reads back as 0.5 and -8192 as -0.25. Both are exact in a
    // float, which keeps the expected products exact too.
    WriteStereo16Wav(path, frames, rate,
                     [](uint32_t, int channel) { return int16_t(channel == 0 ? 16384 : -8192); });
}

// A format 0 MIDI file, 480 ticks per quarter note, with a note on at tick 480 and its note
// off at tick 960, at the default tempo of 120 BPM (0.5 and 1.0 seconds).
void WriteMidiFile(const std::string& path)
{
    // A delta time holds seven bits per byte, high part first: 0x83 0x60 is 3 * 128 + 96 = 480.
    // The second event leaves out its status byte and repeats 0x90, where velocity 0 means note
    // off.
    std::string track = {
        char(0x83), char(0x60), char(0x90), 60, 100, // delta 480, note on
        char(0x83), char(0x60), 60,         0,       // delta 480, running status: note off
        0,          char(0xFF), 0x2F,       0};      // end of track
    std::string out = "MThd";
    // The header is 6 bytes long: format 0, one track, 0x01E0 = 480 ticks. The braced list keeps
    // the zero bytes, at which a plain C string would end.
    out += std::string{0, 0, 0, 6, 0, 0, 0, 1, 0x01, char(0xE0)};
    out += "MTrk";
    // Only the lowest byte of the big-endian length is filled in, so the track must stay below 128
    // bytes; it has 13.
    out += std::string{0, 0, 0, char(track.size())};
    out += track;
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // host opens it.
    std::ofstream(path, std::ios::binary) << out;
}

} // namespace

TEST(VstHost, ListsTheEffectsPropertiesProgramsAndParameters)
{
    ProgramRun run = RunHost({kTestPlugin, "--info", "--programs", "--parameters"});
    ASSERT_EQ(run.status, 0) << run.output;
    // Each text is searched for by itself, so neither order nor extra lines matter. A closing
    // newline pins the end of the value: "programs: 3" cannot match 30.
    for (const char* line :
         {"magic: VstP\n", "programs: 3\n", "parameters: 2\n", "inputs: 2\n", "outputs: 3\n",
          "unique id: HtPl", "synth: no\n", "editor: no\n", "effect name: Host Test\n",
          "vendor: Test Vendor\n", "product: Host Test Product\n", "vendor version: 7\n",
          "can do receiveVstMidiEvent: 1\n", "program 2: Prog 2\n", "current program: 0\n",
          "parameter 0: name \"Gain\" label \"x\" display \"0.50\" value 0.5 automatable 1\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

TEST(VstHost, HostVersionZeroGetsNoEffect)
{
    ProgramRun run = RunHost({kTestPlugin, "--info", "--host-version", "0"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.output, "effect: none\n");
}

TEST(VstHost, RendersAnInputFileThroughTheEffect)
{
    TempFolder temp;
    std::string input = temp / "in.wav";
    std::string output = temp / "out.wav";
    WriteStereoWav(input, 1000, 48000);
    // 1000 samples in blocks of 300 end with a short block of 100. The gain of 0.25 turns 0.5 into
    // 0.125 and -0.25 into -0.0625, and the third output carries the tempo.
    ProgramRun run = RunHost({kTestPlugin, "--input", input, "--output", output, "--rate", "48000",
                              "--block", "300", "--parameter", "0=0.25", "--tempo", "90"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("rendered 1000 samples"), std::string::npos);
    uint32_t rate = 0;
    auto channels = ReadFloatWav(output, &rate);
    EXPECT_EQ(rate, 48000u);
    ASSERT_EQ(channels.size(), 3u);
    ASSERT_EQ(channels[0].size(), 1000u);
    for (size_t i = 0; i < 1000; ++i)
    {
        ASSERT_FLOAT_EQ(channels[0][i], 0.125f) << i;
        ASSERT_FLOAT_EQ(channels[1][i], -0.0625f) << i;
        ASSERT_FLOAT_EQ(channels[2][i], 90.0f) << i;
    }
}

TEST(VstHost, StoppedTransportAndLengthWithoutInput)
{
    TempFolder temp;
    std::string output = temp / "out.wav";
    // Without --rate the host falls back to 44100, and --samples alone sets the length. The third
    // output, which held the tempo in the playing render, is 0 when stopped.
    ProgramRun run = RunHost({kTestPlugin, "--output", output, "--samples", "100", "--stopped"});
    ASSERT_EQ(run.status, 0) << run.output;
    uint32_t rate = 0;
    auto channels = ReadFloatWav(output, &rate);
    EXPECT_EQ(rate, 44100u);
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0].size(), 100u);
    EXPECT_EQ(channels[0][50], 0.0f);
    EXPECT_EQ(channels[2][50], 0.0f);
}

TEST(VstHost, MidiFileEventsReachTheEffectAtTheirSampleAndItsMidiIsCollected)
{
    TempFolder temp;
    std::string midi = temp / "notes.mid";
    std::string midiOut = temp / "out.txt";
    WriteMidiFile(midi);
    // At 1000 Hz the notes fall on samples 500 and 1000. With blocks of 64 these are offsets 52
    // and 40 inside a block, so an event moved to its block's start would show.
    ProgramRun run = RunHost(
        {kTestPlugin, "--midi", midi, "--midi-out", midiOut, "--rate", "1000", "--block", "64"});
    ASSERT_EQ(run.status, 0) << run.output;
    // The length is the MIDI file's plus one second.
    EXPECT_NE(run.output.find("rendered 2000 samples, 2 MIDI events out"), std::string::npos)
        << run.output;
    std::ifstream file(midiOut);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Each line is sample, status, note and velocity. Note 60 comes back as 72, which shows that
    // the events come from the effect and are not copied from the input.
    EXPECT_EQ(text, "500 144 72 100\n1000 144 72 0\n");
}

TEST(VstHost, BadArgumentsAndFiles)
{
    TempFolder temp;
    EXPECT_EQ(RunHost({}).status, 2);
    EXPECT_EQ(RunHost({kTestPlugin, "--block", "0"}).status, 2);
    EXPECT_EQ(RunHost({kTestPlugin, "--unknown"}).status, 2);
    EXPECT_EQ(RunHost({temp / "missing.so", "--info"}).status, 1);
    // The same four bytes serve both checks below, being neither a WAVE nor a MIDI file.
    std::string notWav = temp / "not.wav";
    std::ofstream(notWav) << "text";
    EXPECT_EQ(RunHost({kTestPlugin, "--input", notWav}).status, 1);
    EXPECT_EQ(RunHost({kTestPlugin, "--midi", notWav}).status, 1);
}

TEST(VstHost, FailedChunkSaveIsNotHiddenByARender)
{
    // The test plug-in keeps no chunks: saving one fails, and the render after it succeeds.
    TempFolder temp;
    ProgramRun run = RunHost({kTestPlugin, "--save-chunk", temp / "bank.chunk", "--samples", "64"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("rendered 64 samples"), std::string::npos) << run.output;
}

TEST(VstHost, RenderLargerThanAWavFileHoldsFailsBeforeRendering)
{
    // Three outputs of 400,000,000 samples are 4.8 GB, beyond the 4 GiB a WAVE file counts.
    TempFolder temp;
    ProgramRun run =
        RunProgram(kHost, {kTestPlugin, "--samples", "400000000", "--output", temp / "out.wav"},
                   {.captureStandardError = true});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.error.find("400000000 samples on 3 channels do not fit in a WAV file"),
              std::string::npos)
        << run.error;
    // The refusal must come before the output is created, so no partial file is left.
    EXPECT_FALSE(std::filesystem::exists(temp / "out.wav"));
}

TEST(VstHost, PluginWithoutContainerGivesNoEffect)
{
    ProgramRun run = RunHost({VELMORANT_PLUGIN, "--info"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.output, "effect: none\n");
}

TEST(VstHost, PluginNamedWithoutFolderIsTheFileInTheCurrentFolder)
{
    TempFolder temp;
    std::filesystem::copy_file(kTestPlugin, temp / "plugin.so");
    // The shell changes folder for the child alone. The bare name has no slash, the form a dynamic
    // loader looks up in its library folders.
    std::string command = "cd '" + std::string(temp / "") + "' && '" + kHost + "' plugin.so --info";
    ProgramRun run = RunProgram("/bin/sh", {"-c", command});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("magic: VstP"), std::string::npos) << run.output;
    // Nothing of that name in the current folder is not searched for elsewhere.
    command = "cd '" + std::string(temp / "") + "' && '" + kHost + "' libc.so.6 --info";
    // The loader would find libc.so.6 in the system's folders, so status 1 shows that the host did
    // not ask it to search.
    EXPECT_EQ(RunProgram("/bin/sh", {"-c", command}).status, 1);
}

TEST(VstHost, RelativePathsMeanTheFolderItStartedInWhateverThePluginDoes)
{
    // The test plug-in changes the process's working folder to / when it loads; every relative
    // path of the command line still names a file of the folder the host started in.
    TempFolder temp;
    WriteStereoWav(temp / "in.wav", 500, 44100);
    WriteMidiFile(temp / "notes.mid");
    // env sets the folder and the variable for the host alone, leaving the test process as it was.
    ProgramRun run =
        RunProgram("/usr/bin/env", {"-C", temp.Path(), "VELMORANT_TEST_PLUGIN_CHDIR=/", kHost,
                                    kTestPlugin, "--input", "in.wav", "--midi", "notes.mid",
                                    "--output", "out.wav", "--midi-out", "midi.txt"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFloatWav(temp / "out.wav").size(), 3u);
    EXPECT_TRUE(std::filesystem::is_regular_file(temp / "midi.txt"));
    EXPECT_FALSE(std::filesystem::exists("/out.wav"));
}
