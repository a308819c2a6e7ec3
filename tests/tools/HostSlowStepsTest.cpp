// Slow steps in a live host: plug-ins whose ticker loads a large picture file, fetches a large
// picture or file from a local server, blurs a frame with a large kernel, computes a long
// biquad curve, loads a large wave, text or instrument file or runs the motion detection on a
// large frame, played paced in real time beside a steady tone. The plug-in counts each slow
// step, and those that ran while their thread held the audio mutex (the only ones a block can
// have waited for): every step ran, none inside a hold. The count does not depend on the
// machine's load, as the number of skipped blocks would. The tone plays without a silent block
// that the plug-in did not report as skipped for a hold of its audio mutex: with no slow step
// inside a hold, none was skipped for a slow step.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "engine/InstTicker.h"
#include "graph/InstAfterLoad.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/system/TestHttpServer.h"
#include "support/NoisePicture.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kBitmapFile = 105;
constexpr int kHttpBitmap = 686;
constexpr int kHttpFile = 687;
constexpr int kGaussianBlur = 595;
constexpr int kBiquadMagnitude = 356;
constexpr int kTextLoad = 288;
constexpr int kWaveLoad = 340;
constexpr int kSfz = 489;
constexpr int kMotionDetect = 599;

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

CConnectorOut* Edit(SchematicBuilder& schematic, int16_t type, const std::string& text, float y)
{
    auto* edit = static_cast<CInstAllEdit*>(schematic.Add(type, 2, y));
    edit->SetDisplayText(text);
    return edit->GetOutput(0);
}

// The scenario's components, fed by the 25 ms ticker's output, beside a steady tone.
std::vector<uint8_t>
BuildSchematic(const std::function<void(SchematicBuilder&, CConnectorOut*)>& wire)
{
    SchematicBuilder schematic;
    CInst* ticker = schematic.Add(kTypeIdTicker25, 2, 2);
    wire(schematic, ticker->GetOutput(0));
    AddTwoChannelCode(schematic, Edit(schematic, CInstAllEdit::kFloatTypeId, "0.5", 60),
                      Edit(schematic, CInstAllEdit::kFloatTypeId, "0.25", 64),
                      "streamin a; streamin b; streamout left; streamout right;\n"
                      "left = a;\n"
                      "right = b;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmSl";
    schematic.header.m_effectName = "Slow Steps";
    return schematic.Save();
}

struct SlowScenario
{
    const char* name;
    std::function<void(SchematicBuilder&, CConnectorOut*)> wire;
};

class HostSlowSteps : public ::testing::Test
{
protected:
    HostSlowSteps()
    {
        WriteBytes(temp / "big.jpg", NoiseJpeg(4000, 4000));
        WriteBytes(temp / "frame.jpg", NoiseJpeg(320, 240));
        std::ifstream big(temp / "big.jpg", std::ios::binary);
        server.SetBody("/big.jpg", std::string(std::istreambuf_iterator<char>(big), {}));
        server.SetBody("/big.bin", std::string(64 << 20, 'y'));
        WriteBytes(temp / "hd.jpg", NoiseJpeg(1920, 1080));
        std::ofstream(temp / "big.txt", std::ios::binary) << std::string(32 << 20, 't');
        std::string regions;
        while (regions.size() < (4 << 20))
            regions += "<region> lokey=1 hikey=2 pan=3 volume=-4 tune=5\n";
        std::ofstream(temp / "big.sfz", std::ios::binary) << regions;
        // A minute of stereo samples.
        WriteStereo16Wav(temp / "big.wav", 60 * 44100, 44100,
                         [](uint32_t frame, int) { return int16_t(frame % 2000); });
    }

    // Plays the plug-in live for two seconds and answers the host's line of slow steps; the
    // silent blocks of the tone and the blocks the plug-in reports skipped.
    struct Played
    {
        std::string steps;
        int silentBlocks = 0;
        unsigned long long skippedBlocks = 0;
    };
    Played Play(const std::vector<uint8_t>& schematic)
    {
        const std::string plugin = MakePluginFile(temp, schematic, "Slow.so");
        const std::string output = temp / "out.wav";
        ProgramRun run =
            RunProgram(kHost,
                       {plugin, "--paced", "--process-level", "2", "--hold-times", "--seconds", "2",
                        "--block", std::to_string(kBlock), "--output", output},
                       {.withStandardError = true});
        EXPECT_EQ(run.status, 0) << run.output;
        std::printf("%s", run.output.c_str());
        Played played;
        auto channels = ReadFloatWav(output);
        EXPECT_EQ(channels.size(), 2u);
        if (channels.size() == 2)
            for (size_t start = 0; start + kBlock <= channels[0].size(); start += kBlock)
            {
                bool silent = true;
                for (size_t i = start; i < start + kBlock && silent; ++i)
                    silent = channels[0][i] == 0.0f && channels[1][i] == 0.0f;
                played.silentBlocks += silent ? 1 : 0;
            }
        const size_t skipped = run.output.find("blocks skipped: ");
        if (skipped != std::string::npos)
            played.skippedBlocks = std::stoull(run.output.substr(skipped + 16));
        const size_t line = run.output.find("slow steps: ");
        if (line != std::string::npos)
            played.steps = run.output.substr(line, run.output.find('\n', line) - line);
        return played;
    }

    static constexpr size_t kBlock = 512;

    TempFolder temp;
    loopback::TestHttpServer server;
};

TEST_F(HostSlowSteps, EverySlowStepRunsOutsideTheAudioMutexWhileTheHostPlays)
{
    const std::string big = temp / "big.jpg";
    const std::string frame = temp / "frame.jpg";
    const std::string picture = server.Url("/big.jpg");
    const std::string body = server.Url("/big.bin");
    const std::string downloaded = temp / "downloaded.bin";
    const SlowScenario scenarios[] = {
        {"picture file",
         [&](SchematicBuilder& s, CConnectorOut* tick)
         {
             CInst* file = s.Add(kBitmapFile, 10, 2);
             s.Link(Edit(s, CInstAllEdit::kStringTypeId, big, 10), file->GetInput(0));
             s.Link(tick, file->GetInput(1));
         }},
        {"picture from the network",
         [&](SchematicBuilder& s, CConnectorOut* tick)
         {
             CInst* request = s.Add(kHttpBitmap, 10, 2);
             s.Link(Edit(s, CInstAllEdit::kStringTypeId, picture, 10), request->GetInput(0));
             s.Link(tick, request->GetInput(3));
         }},
        {"file from the network",
         [&](SchematicBuilder& s, CConnectorOut* tick)
         {
             CInst* request = s.Add(kHttpFile, 10, 2);
             s.Link(Edit(s, CInstAllEdit::kStringTypeId, body, 10), request->GetInput(0));
             s.Link(Edit(s, CInstAllEdit::kStringTypeId, downloaded, 14), request->GetInput(3));
             s.Link(tick, request->GetInput(5));
         }},
        {"blur with a large kernel",
         [&](SchematicBuilder& s, CConnectorOut* tick)
         {
             CInst* file = s.Add(kBitmapFile, 10, 2);
             s.Link(Edit(s, CInstAllEdit::kStringTypeId, frame, 10), file->GetInput(0));
             s.Link(tick, file->GetInput(1));
             CInst* blur = s.Add(kGaussianBlur, 20, 2);
             s.Link(file->GetOutput(0), blur->GetInput(0));
             s.Link(Edit(s, CInstAllEdit::kIntTypeId, "321", 14), blur->GetInput(1));
             s.Link(Edit(s, CInstAllEdit::kIntTypeId, "241", 18), blur->GetInput(2));
         }},
        {"long biquad curve",
         [&](SchematicBuilder& s, CConnectorOut* tick)
         {
             CInst* curve = s.Add(kBiquadMagnitude, 10, 2);
             s.Link(Edit(s, CInstAllEdit::kIntTypeId, "4000000", 10), curve->GetInput(8));
             s.Link(Edit(s, CInstAllEdit::kFloatTypeId, "44100", 14), curve->GetInput(9));
             s.Link(tick, curve->GetInput(0));
         }},
        {"wave file",
         [&](SchematicBuilder& s, CConnectorOut* tick)
         {
             CInst* load = s.Add(kWaveLoad, 10, 2);
             s.Link(Edit(s, CInstAllEdit::kStringTypeId, temp / "big.wav", 10), load->GetInput(0));
             s.Link(tick, load->GetInput(1));
         }},
        {"text file",
         [&](SchematicBuilder& s, CConnectorOut* tick)
         {
             CInst* load = s.Add(kTextLoad, 10, 2);
             s.Link(Edit(s, CInstAllEdit::kStringTypeId, temp / "big.txt", 10), load->GetInput(0));
             s.Link(tick, load->GetInput(1));
         }},
        {"instrument file",
         [&](SchematicBuilder& s, CConnectorOut* tick)
         {
             CInst* load = s.Add(kSfz, 10, 2);
             s.Link(Edit(s, CInstAllEdit::kStringTypeId, temp / "big.sfz", 10), load->GetInput(0));
             s.Link(tick, load->GetInput(1));
         }},
        {"motion detection on a large frame",
         [&](SchematicBuilder& s, CConnectorOut* tick)
         {
             CInst* file = s.Add(kBitmapFile, 10, 2);
             s.Link(Edit(s, CInstAllEdit::kStringTypeId, temp / "hd.jpg", 10), file->GetInput(0));
             s.Link(tick, file->GetInput(1));
             CInst* motion = s.Add(kMotionDetect, 20, 2);
             s.Link(file->GetOutput(0), motion->GetInput(0));
         }},
    };
    for (const SlowScenario& scenario : scenarios)
    {
        const Played played = Play(BuildSchematic(scenario.wire));
        const std::string& steps = played.steps;
        unsigned long long ran = 0, inHold = 0;
        ASSERT_EQ(std::sscanf(steps.c_str(),
                              "slow steps: %llu, inside a hold of the audio mutex: %llu", &ran,
                              &inHold),
                  2)
            << scenario.name << ": " << steps;
        EXPECT_GT(ran, 0u) << scenario.name;
        EXPECT_EQ(inHold, 0u) << scenario.name;
        // Every silent block of the tone is one the plug-in skipped while a hold of its audio
        // mutex kept the block out, and no hold ran a slow step.
        EXPECT_LE(played.silentBlocks, played.skippedBlocks) << scenario.name;
    }
}

} // namespace
