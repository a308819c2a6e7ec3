// Makes the demo plug-ins: builds each demo schematic through the system's classes, saves its
// stream next to the plug-in, exports it as the module export does with the plug-in as the
// template, and writes the test signal the effect demo is rendered on and the MIDI file the
// synthesizer demo plays.
//
//   velmorant-examples PLUGIN.so OUTPUT_FOLDER (more in kTool below, and in --help)

#include "DemoSchematics.h"
#include "DemoSignals.h"
#include "DemoSong.h"
#include "host/CommandLine.h"
#include "host/WavFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace
{

constexpr tools::ToolDescription kTool{
    "velmorant-examples",
    "PLUGIN.so OUTPUT_FOLDER",
    "Makes the demo plug-ins from PLUGIN.so: writes OUTPUT_FOLDER/VelmorantTone.so, "
    "VelmorantSoftClip.so and VelmorantSynth.so, their schematic streams (.vqx), "
    "test-signal.wav (a 220 Hz sine rising from silence to full scale, 3 s, 44,100 Hz, mono) "
    "and demo-song.mid (a chord of four notes, a run of single notes, sixteen notes held "
    "together), and prints the path of each.",
    {},
};

// A double because MakeTestSignal computes phases with it; the WAV data takes it as an integer,
// which loses nothing at 44100.
constexpr double kTestSignalRate = 44100.0;
// 132,300 frames, which last 3 s at kTestSignalRate; the count has to change along with the rate.
constexpr size_t kTestSignalFrames = 3 * 44100;

// A file that cannot be opened leaves the stream failed, so the write does nothing and the answer
// is false. An existing file is emptied first.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

// Stops at the first failure with kExitFailed and leaves the demos finished before it in place. A
// path is printed only after its file is written.
int MakeDemos(const std::filesystem::path& plugin, const std::filesystem::path& folder)
{
    std::error_code failure;
    // A folder that already exists is no failure here, so the tool can run again into the same
    // one.
    std::filesystem::create_directories(folder, failure);
    if (failure)
    {
        std::fprintf(stderr, "velmorant-examples: cannot make %s: %s\n", folder.c_str(),
                     failure.message().c_str());
        return tools::kExitFailed;
    }

    // Has to outlive the loop: ExportDemoPlugin looks for its template in the application folder,
    // which this object redirects. Its destructor puts the previous folder back and deletes the
    // copy, on the early returns too.
    DemoTemplateScope templates(plugin, folder);
    if (!templates.IsReady())
    {
        std::fprintf(stderr, "velmorant-examples: %s\n", templates.error.c_str());
        return tools::kExitFailed;
    }
    for (const DemoDescription& demo : GetDemoDescriptions())
    {
        // The stream is saved for its own sake: ExportDemoPlugin builds the schematic again from
        // the same description and does not read the .vqx file.
        std::vector<uint8_t> schematic = BuildDemoSchematic(demo);
        std::filesystem::path target = folder / demo.fileName;
        std::filesystem::path stream = target;
        stream.replace_extension(".vqx");
        if (!WriteBytes(stream, schematic))
        {
            std::fprintf(stderr, "velmorant-examples: cannot write %s\n", stream.c_str());
            return tools::kExitFailed;
        }
        std::string error;
        if (!ExportDemoPlugin(demo, target, error))
        {
            std::fprintf(stderr, "velmorant-examples: %s\n", error.c_str());
            return tools::kExitFailed;
        }
        std::printf("%s\n", target.c_str());
    }

    WavData signal;
    signal.sampleRate = int32_t(kTestSignalRate);
    signal.channels.push_back(MakeTestSignal(kTestSignalRate, kTestSignalFrames));
    std::filesystem::path signalPath = folder / "test-signal.wav";
    std::string error;
    if (!WriteWavFile(signalPath, signal, error))
    {
        std::fprintf(stderr, "velmorant-examples: %s\n", error.c_str());
        return tools::kExitFailed;
    }
    std::printf("%s\n", signalPath.c_str());

    std::filesystem::path songPath = folder / "demo-song.mid";
    if (!WriteDemoSong(songPath))
    {
        std::fprintf(stderr, "velmorant-examples: cannot write %s\n", songPath.c_str());
        return tools::kExitFailed;
    }
    std::printf("%s\n", songPath.c_str());
    return tools::kExitDone;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::RunTool(
        kTool, argc, argv,
        [](const tools::CommandLine& line)
        {
            // MakeDemos takes the plug-in first and the folder second, so the names here keep that
            // order.
            std::vector<std::string> arguments = line.GetArguments({"PLUGIN.so", "OUTPUT_FOLDER"});
            return MakeDemos(arguments[0], arguments[1]);
        });
}
