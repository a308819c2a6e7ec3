/*
 * Gives chosen component types inputs that are costly to process, and prints how long the audio
 * engine was held during their run. LinkSlowInput picks by type id and input index a large file, a
 * loopback address, a picture or a big number, and links it through an edit or picture component.
 * The files and the server behind these are made once, at the first input that needs them, and
 * shared by later types. StartHoldReport and ReportLongestHolds frame one type's run: the first
 * clears the counters, the second prints them.
 */
#include "SlowInputs.h"

#include "SchematicBuilder.h"
#include "engine/AudioEngineLock.h"
#include "engine/OutsidePass.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAfterLoad.h"
#include "media/files/WaveFileWriter.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstBitmapFile.h"
#include "primitives/system/TestHttpServer.h"
#include "support/NoisePicture.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

// Type ids, compared with the type under stress; LoadedPicture also creates a component from
// kBitmapFile. They must match the factory's ids, or the input quietly gets the ordinary drivers
// instead.
constexpr int kBitmapFile = 105;
constexpr int kHttpText = 683;
constexpr int kHttpBitmap = 686;
constexpr int kHttpFile = 687;
constexpr int kGaussianBlur = 595;
constexpr int kCannyEdge = 650;
constexpr int kBiquadMagnitude = 356;
constexpr int kBiquadPhase = 357;
constexpr int kTextLoad = 288;
constexpr int kWaveLoad = 340;
constexpr int kSfz = 489;
constexpr int kHaarObjects = 596;
constexpr int kMotionDetect = 599;
constexpr int kBitmapArrayFromFile = 269;
constexpr int kFindFiles = 271;
// The files in the folder the file search reads.
constexpr int kSearchedFiles = 20000;

// What the slow inputs read, made at the first use and kept to the end of the process.
struct SlowSources
{
    // First reached while the schematic is built, before StartHoldReport resets the counters, so
    // the time spent here is not in the printed figures.
    SlowSources()
    {
        bigPicture = NoiseJpeg(4000, 4000);
        Write(folder / "big.jpg", bigPicture);
        Write(folder / "frame.jpg", NoiseJpeg(320, 240));
        server.SetBody("/big.jpg", std::string(bigPicture.begin(), bigPicture.end()));
        server.SetBody("/big.txt", std::string(9 << 20, 'x'));
        server.SetBody("/big.bin", std::string(32 << 20, 'y'));
        Write(folder / "hd.jpg", NoiseJpeg(1920, 1080));
        std::ofstream(folder / "big.txt", std::ios::binary) << std::string(32 << 20, 't');
        std::string regions;
        // Whole lines of 48 bytes are added until the text reaches 4 MiB: 87,382 lines, 4,194,336
        // bytes.
        while (regions.size() < (4 << 20))
            regions += "<region> lokey=1 hikey=2 pan=3 volume=-4 tune=5\n";
        std::ofstream(folder / "big.sfz", std::ios::binary) << regions;
        // A minute of stereo floats.
        CWaveFileWriter wave;
        if (wave.Open(folder / "big.wav", kWaveFloat32, 44100, 2))
        {
            const std::vector<float> second(2 * 44100, 0.25f);
            // The count passed is in floats, not frames: 88,200 for one second of two channels, 60
            // times over.
            for (int i = 0; i < 60; ++i)
                wave.Write(second.data(), uint32_t(second.size()));
            wave.Close();
        }
    }
    static void Write(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    TempFolder folder;
    std::vector<uint8_t> bigPicture;
    loopback::TestHttpServer server;
};

SlowSources& Sources()
{
    // Built on the first call only, so a run whose types need no slow source writes no files and
    // sets up no server.
    static SlowSources sources;
    return sources;
}

// A folder of many files, made at the first use.
std::string SearchedFolder()
{
    static const std::string folder = []
    {
        const std::string path = Sources().folder / "many";
        std::filesystem::create_directory(path);
        // Each stream is a temporary that closes at once, leaving an empty file; the names run
        // from file-0.txt to file-19999.txt.
        for (int i = 0; i < kSearchedFiles; ++i)
            std::ofstream(path + "/file-" + std::to_string(i) + ".txt");
        return path;
    }();
    return folder;
}

CConnectorOut* Edit(SchematicBuilder& schematic, int16_t editType, const std::string& text)
{
    auto* edit = static_cast<CInstAllEdit*>(schematic.Add(editType, 30.0f, 30.0f));
    edit->SetDisplayText(text);
    return edit->GetOutput(0);
}

// A picture component that loads the file when the schematic has loaded.
CConnectorOut* LoadedPicture(SchematicBuilder& schematic, const std::string& path)
{
    CInst* picture = schematic.Add(kBitmapFile, 30.0f, 40.0f);
    // Input 0 takes the path and input 1 the trigger that starts the load; the path alone would
    // not ask for it.
    schematic.Link(Edit(schematic, CInstAllEdit::kStringTypeId, path), picture->GetInput(0));
    CInst* loaded = schematic.Add(kTypeIdAfterLoad, 24.0f, 40.0f);
    schematic.Link(loaded->GetOutput(0), picture->GetInput(1));
    return picture->GetOutput(0);
}

} // namespace

// True means the input now has its slow value, and the caller then leaves its usual drivers off
// it. False leaves the schematic unchanged. The caller keeps the index within m_inputs.
bool LinkSlowInput(SchematicBuilder& schematic, int typeId, CInst* component, size_t input)
{
    CConnectorOut* value = nullptr;
    // Both helpers add a component as soon as they are called, so they run only inside a matching
    // case.
    auto text = [&](const std::string& slow)
    { return Edit(schematic, CInstAllEdit::kStringTypeId, slow); };
    auto number = [&](int32_t slow)
    { return Edit(schematic, CInstAllEdit::kIntTypeId, std::to_string(slow)); };
    switch (typeId)
    {
    case kBitmapFile:
    case kBitmapArrayFromFile:
        if (input == 0)
            value = text(Sources().folder / "big.jpg");
        break;
    case kHttpText:
        if (input == 0)
            value = text(Sources().server.Url("/big.txt"));
        break;
    case kHttpBitmap:
        if (input == 0)
            value = text(Sources().server.Url("/big.jpg"));
        break;
    case kHttpFile:
        if (input == 0)
            value = text(Sources().server.Url("/big.bin"));
        else if (input == 3)
            value = text(Sources().folder / "downloaded.bin");
        break;
    case kGaussianBlur:
    case kCannyEdge:
        // The numbers are one more than the frame's 320 by 240 pixels: 321 for input 1, 241 for
        // input 2. The other type gets only the picture.
        if (input == 0)
            value = LoadedPicture(schematic, Sources().folder / "frame.jpg");
        else if (typeId == kGaussianBlur && (input == 1 || input == 2))
            value = number(input == 1 ? 321 : 241);
        break;
    case kBiquadMagnitude:
    case kBiquadPhase:
        // The edit receives the text "4194304".
        if (input == 8)
            value = number(1 << 22);
        break;
    case kTextLoad:
        if (input == 0)
            value = text(Sources().folder / "big.txt");
        break;
    case kWaveLoad:
        if (input == 0)
            value = text(Sources().folder / "big.wav");
        break;
    case kSfz:
        if (input == 0)
            value = text(Sources().folder / "big.sfz");
        break;
    case kHaarObjects:
    case kMotionDetect:
        // The cascade path is the one source not made here: it depends on OpenCV's data being
        // installed on the machine.
        if (input == 0)
            value = LoadedPicture(schematic, Sources().folder / "hd.jpg");
        else if (typeId == kHaarObjects && input == 1)
            value = text("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml");
        break;
    case kFindFiles:
        if (input == 0)
            value = text(SearchedFolder() + "/*.txt");
        break;
    default:
        break;
    }
    if (value == nullptr)
        return false;
    schematic.Link(value, component->m_inputs[input]);
    return true;
}

// Called once the plug-in is switched on and before the host threads start, so loading is not
// counted.
void StartHoldReport()
{
    MeasureRenderHolds(true);
    ResetAudioEngineHoldTimes();
    ResetSlowStepCounts();
}

// Called after the close, so the figures also cover the shutdown. Both snapshots are taken before
// measuring is switched off.
void ReportLongestHolds(int typeId)
{
    const AudioEngineHoldTimes holds = GetAudioEngineHoldTimes();
    const SlowStepCounts steps = GetSlowStepCounts();
    MeasureRenderHolds(false);
    // The times are in nanoseconds: 2,500,000 prints as 2.500 ms.
    auto ms = [](int64_t nanoseconds) { return double(nanoseconds) / 1e6; };
    std::fprintf(stderr,
                 "stress: type id %d holds: pass %.3f ms (cpu %.3f ms), block %.3f ms "
                 "(cpu %.3f ms), other threads %.3f ms; slow steps %llu, %llu inside a hold, "
                 "longest %.3f ms\n",
                 typeId, ms(holds.longestGuiPassHold), ms(holds.mostGuiPassHoldCpu),
                 ms(holds.longestRenderHold), ms(holds.mostRenderHoldCpu),
                 ms(holds.longestOtherHold), static_cast<unsigned long long>(steps.steps),
                 static_cast<unsigned long long>(steps.stepsInHold), ms(steps.longest));
}
