// A frame DLL between the script stream bridges in the plug-in, rendered by the command-line
// host: every block of the input goes out as a frame, through a user library's function that
// doubles it, and back into a stream; the output is the doubled input, a fixed lead later.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "platform/Archive.h"
#include "streams/InstFrameDll.h"
#include "streams/primitives/InstStreamRubyToMono.h"
#include "streams/primitives/InstStreamToRuby.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

// Sends a known 16-bit signal through a chain of input pin, sender, library component, player and
// output pin, and compares the result sample by sample. BuildSchematic fills the library component
// by storing its data in a memory file and loading it back, then links the chain. The test
// measures the delay from the leading zeros and holds the rest of the output to that one delay, so
// a lost or repeated frame shows as a mismatch.
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoInputPin = 75;
constexpr int kMonoOutputPin = 9;
constexpr int kBlock = 64;

std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    CInst* in = schematic.Add(kMonoInputPin, 2.0f, 2.0f, "In");
    CInst* sender = schematic.Add(CInstStreamToRuby::kTypeId, 20.0f, 2.0f, "Send");
    auto* dll = schematic.Add<CInstFrameDll>(40.0f, 2.0f, "Double");
    CInst* player = schematic.Add(CInstStreamRubyToMono::kTypeId, 60.0f, 2.0f, "Play");
    CInst* out = schematic.Add(kMonoOutputPin, 80.0f, 2.0f, "Out");
    // The library and function as a saved component holds them.
    platform::MemFile stored;
    {
        platform::Archive archive(stored, platform::Archive::kStore);
        archive << std::string(VELMORANT_FRAME_DLL_FIXTURE) << std::string("DoubleFrameSamples")
                << int32_t(0);
    }
    // Storing leaves the position at the end, so the file is rewound before the second archive
    // reads it.
    stored.SeekToBegin();
    platform::Archive archive(stored, platform::Archive::kLoad);
    dll->Load(archive, 100);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(dll->HasFunction());
    schematic.Link(in->GetOutput(0), sender->GetInput(0));
    schematic.Link(sender->GetOutput(0), dll->GetInput(0));
    schematic.Link(dll->GetOutput(0), player->GetInput(0));
    schematic.Link(player->GetOutput(0), out->GetInput(0));
    schematic.header.m_uniqueId = "VmFd";
    schematic.header.m_effectName = "Frame DLL";
    return schematic.Save();
}

} // namespace

TEST(HostFrameDll, TheOutputIsTheInputDoubledByTheLibraryAFixedLeadLater)
{
    TempFolder temp;
    const std::string input = temp / "in.wav";
    constexpr uint32_t kFrames = 4000;
    // Values run from 1000 to 16992 and are never zero, so a zero in the output can only be delay.
    // Sample 1, for example, is 1000 + 37 * 8 = 1296. The pattern repeats after 2000 samples.
    auto inputSample = [](uint32_t i) { return int16_t(1000 + int32_t(i * 37 % 2000) * 8); };
    // Both channels get the same value, since the channel argument is ignored.
    WriteStereo16Wav(input, kFrames, 44100, [&](uint32_t i, int) { return inputSample(i); });
    const std::string plugin = MakePluginFile(temp, BuildSchematic(), "FrameDll.so");
    for (const char* rate : {"44100", "96000"})
    {
        SCOPED_TRACE(rate);
        const std::string output = temp / "out.wav";
        ProgramRun run = RunProgram(kHost,
                                    {plugin, "--input", input, "--output", output, "--block",
                                     std::to_string(kBlock), "--rate", rate},
                                    {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_FALSE(channels.empty());
        const std::vector<float>& played = channels[0];
        ASSERT_EQ(played.size(), kFrames);
        size_t lead = 0;
        // The size check stops the scan at the end if the output is all silence.
        while (lead < played.size() && played[lead] == 0.0f)
            ++lead;
        ASSERT_GT(lead, 0u);
        ASSERT_LE(lead, size_t(CInstStreamRubyToMono::kInitialLead));
        // Exact equality works because a 16-bit value over 32768, doubled, fits a float without
        // rounding: 1000 gives 0.06103515625. The peak, 33984 / 32768, is above 1, so clipping
        // would fail here too.
        for (size_t t = lead; t < played.size(); ++t)
            ASSERT_EQ(played[t], 2.0f * float(inputSample(uint32_t(t - lead))) / 32768.0f) << t;
    }
}
