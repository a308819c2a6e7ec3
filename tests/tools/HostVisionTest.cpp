// A vision component in a schematic appended to the plug-in, run by the command-line host:
// after the load a picture component reads a PNG file with a red square, the colour detector
// finds the square, and its count and centre drive a code component's streams. The image
// library comes with the vision companion, copied beside the plug-in as a user copies it; a
// plug-in without it says so and plays the rest of its schematic.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "engine/InstPresetString.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAfterLoad.h"
#include "graph/InstCustom.h"
#include "media/vision/InstColorDetect.h"
#include "platform/draw/ImageCodec.h"
#include "primitives/gui/EditStateData.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstBitmapFile.h"
#include "support/EnvironmentVariable.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

// Both tests write the same picture, store a schematic naming its path in a copy of the plug-in
// and let the host render that copy in its own process. BuildSchematic turns the detector's
// answers into constant audio levels, which the tests read back from the rendered file. Whether
// the companion library lies in the temporary folder separates the two cases, so that folder must
// be filled before the host starts.
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kCompanionName = "VelmorantVision.so";
// The name is appended during start-up, so kCompanionName has to stay defined above this line.
const std::string kCompanion = VELMORANT_BINARY_DIR "/" + kCompanionName;
constexpr int kMonoOutputPin = 9;

// One region gives 1*0.1 = 0.1 and a centre at 34 gives 34*0.01 = 0.34, so both levels stay within
// -1 to 1.
const char* const kCode = "streamin count; streamin centre; streamout left; streamout right;\n"
                          "left = count*0.1;\n"
                          "right = centre*0.01;\n";

// Columns 20 to 49 and rows 10 to 29 become opaque red on opaque black, a region of 30 by 20
// pixels.
void WritePicture(const std::string& path)
{
    platform::Bitmap picture(80, 60);
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 80; ++x)
            picture.SetPixel(x, y,
                             x >= 20 && x < 50 && y >= 10 && y < 30 ? 0xFFFF0000 : 0xFF000000);
    const std::vector<uint8_t> png = platform::EncodePng(picture);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // host is started.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

std::vector<uint8_t> BuildSchematic(const std::string& picturePath)
{
    SchematicBuilder schematic;
    CInstCustom* root = schematic.Root();
    CInst* afterLoad = schematic.Add(kTypeIdAfterLoad, 2, 2);
    CInst* picture = schematic.Add(CInstBitmapFile::kTypeId, 12, 2);
    auto* path = schematic.Add<CInstPresetString>(2, 8);
    path->m_value = picturePath;
    path->m_values = {picturePath};
    root->AddLink(path->GetOutput(0), picture->GetInput(0));
    // The path waits on input 0 until the trigger after the load makes the picture component read
    // the file, inside the host's process.
    root->AddLink(afterLoad->GetOutput(0), picture->GetInput(1));

    CInst* detect = schematic.Add(CInstColorDetect::kTypeId, 22, 2);
    root->AddLink(picture->GetOutput(0), detect->GetInput(0));
    const char* bounds[] = {"0,100,100", "20,255,255"};
    for (int bound = 0; bound < 2; ++bound)
    {
        CInst* edit = schematic.Add(CInstAllEdit::kStringTypeId, 12, 12 + 4.0f * float(bound));
        CEditStateData text(bounds[bound]);
        edit->SetData(&text);
        root->AddLink(edit->GetOutput(0), detect->GetInput(1 + bound));
    }

    auto* code = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 32, 2));
    CMultiLineStateData state;
    state.text = kCode;
    code->SetData(&state);
    // Inputs 0 and 1 follow the order of the streamin declarations in kCode, so detector output 2
    // plays as the count and output 3 as the centre.
    root->AddLink(detect->GetOutput(2), code->GetInput(0));
    root->AddLink(detect->GetOutput(3), code->GetInput(1));
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out = schematic.Add(kMonoOutputPin, 44, 2 + 4.0f * float(channel),
                                   channel == 0 ? "Left" : "Right");
        // The streamouts start at output 1: left is output 1 and right is output 2. The test
        // relies on Left becoming the first channel of the rendered file.
        root->AddLink(code->GetOutput(1 + channel), out->GetInput(0));
    }
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmCd";
    schematic.header.m_effectName = "ColourDetect";
    return schematic.Save();
}

} // namespace

TEST(HostVision, TheColourDetectorFindsASquareInAPictureLoadedWithThePlugIn)
{
    TempFolder temp;
    WritePicture(temp / "frame.png");
    const std::string plugin =
        MakePluginFile(temp, BuildSchematic(temp / "frame.png"), "ColourDetect.so");
    std::filesystem::copy_file(kCompanion, temp / kCompanionName);
    for (int rate : {44100, 96000})
    {
        const std::string output = temp / ("out" + std::to_string(rate) + ".wav");
        ProgramRun run = RunProgram(
            kHost,
            {plugin, "--rate", std::to_string(rate), "--samples", "1024", "--output", output},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 1024u);
        // The answers exist only once the picture has been read after the load, so the first half
        // of the render is left unchecked.
        for (size_t i = 512; i < 1024; ++i)
        {
            // One region, its centre at x 34.
            ASSERT_NEAR(channels[0][i], 0.1f, 1e-6f) << rate << " " << i;
            // The middle of columns 20 to 49 is 34.5 and the whole number 34 is expected. One
            // column is worth 0.01 here, far more than the tolerance, so a shift by a single pixel
            // fails.
            ASSERT_NEAR(channels[1][i], 0.34f, 1e-6f) << rate << " " << i;
        }
    }
}

TEST(HostVision, WithoutItsCompanionTheColourDetectorSaysSoAndTheRestPlays)
{
    if (std::filesystem::exists(std::filesystem::path(VELMORANT_INSTALLED_LIBRARY_FOLDER) /
                                kCompanionName))
        GTEST_SKIP() << "an installed vision companion would be found";
    TempFolder temp;
    WritePicture(temp / "frame.png");
    const std::string plugin =
        MakePluginFile(temp, BuildSchematic(temp / "frame.png"), "ColourDetect.so");
    // The message is logged, not shown on a display.
    ScopedEnvironmentVariable display("DISPLAY", "");
    const std::string output = temp / "out.wav";
    // Standard error is kept apart from the normal output here, because both messages are looked
    // for in it.
    ProgramRun run = RunProgram(kHost, {plugin, "--samples", "1024", "--output", output},
                                {.captureStandardError = true, .pluginLog = true});
    ASSERT_EQ(run.status, 0) << run.error;
    EXPECT_NE(run.error.find("message box: To use the Image Processing functions"),
              std::string::npos)
        << run.error;
    // The folder expected first in the message is the one that holds the plug-in copy, so the
    // search has to begin there.
    EXPECT_NE(run.error.find(kCompanionName + " is not available (searched " + temp.Path()),
              std::string::npos)
        << run.error;
    // The code component plays the detector's answers: nothing found.
    auto channels = ReadFloatWav(output);
    ASSERT_EQ(channels.size(), 2u);
    ASSERT_EQ(channels[0].size(), 1024u);
    for (const std::vector<float>& channel : channels)
        for (float sample : channel)
            ASSERT_EQ(sample, 0.0f);
}
