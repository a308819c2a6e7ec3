// The seeds of the file readers' harnesses: small valid files of each kind, written with the
// system's own writers where it has them, spelled out byte by byte where it has none, and
// MP3 files encoded with lame and twolame when they are installed.

#include "InputFile.h"
#include "Seeds.h"
#include "media/files/WavBytes.h"
#include "media/files/WaveFileWriter.h"
#include "media/sequencer/Sequencer.h"
#include "media/sequencer/SharedFloat.h"
#include "media/sequencer/SharedMediaPool.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"
#include "platform/draw/ImageEncoders.h"
#include "platform/sys/RegistryStore.h"
#include "primitives/system/ConfigFile.h"
#include "style/SchematicStyle.h"
#include "style/StyleSettings.h"
#include "style/UiStyle.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

extern char** environ;

namespace fuzz
{

namespace
{

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a program found on the PATH with the arguments; false when it is missing or fails.
bool RunTool(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Frames of a sweep with a tone per channel, interleaved.
std::vector<float> Signal(int rate, int channels, double seconds)
{
    std::vector<float> samples;
    const int frames = int(rate * seconds);
    for (int i = 0; i < frames; ++i)
    {
        const double time = double(i) / rate;
        for (int channel = 0; channel < channels; ++channel)
            samples.push_back(float(
                0.5 * std::sin(2 * std::numbers::pi * (200 + 2000 * time + 300 * channel) * time)));
    }
    return samples;
}

std::vector<uint8_t> WrittenWav(const InputFile& scratch, int32_t format, int rate, int channels,
                                double seconds)
{
    const std::string path = scratch.Folder() + "/written.wav";
    CWaveFileWriter writer;
    const std::vector<float> samples = Signal(rate, channels, seconds);
    if (!writer.Open(path, format, rate, channels) ||
        !writer.Write(samples.data(), uint32_t(samples.size())))
        return {};
    writer.Close();
    return ReadFile(path);
}

// Silent frames of MPEG-1 audio at 44100 Hz: a header of the layer's bit-rate index 9 and the
// rest of each frame zero, which every layer decodes as silence.
std::vector<uint8_t> SilentMpegFrames(int layer, int frames)
{
    // Layer bits 3 (I), 2 (II), 1 (III); 288, 160 and 128 kbit/s.
    const uint8_t second = uint8_t(0xF8 | (4 - layer) << 1 | 1);
    const int bytes =
        layer == 1 ? 12 * 288000 / 44100 * 4 : 144 * (layer == 2 ? 160000 : 128000) / 44100;
    std::vector<uint8_t> file;
    for (int frame = 0; frame < frames; ++frame)
    {
        const size_t start = file.size();
        file.insert(file.end(), {0xFF, second, 0x90, 0xC0});
        file.resize(start + size_t(bytes), 0);
    }
    return file;
}

void WriteAudioSeeds(const std::filesystem::path& root, const InputFile& scratch)
{
    const struct
    {
        int32_t format;
        int rate;
        int channels;
    } waves[] = {
        {kWaveUnsigned8, 8000, 1}, {kWaveSigned16, 44100, 2}, {kWaveSigned24, 48000, 1},
        {kWaveSigned32, 22050, 2}, {kWaveFloat32, 96000, 1},  {kWaveSigned16, 32000, 6},
        {kWaveFloat32, 44100, 64},
    };
    int index = 0;
    for (const auto& wave : waves)
        WriteSeed(root / "audio_file", "written" + std::to_string(index++),
                  WrittenWav(scratch, wave.format, wave.rate, wave.channels, 0.02));
    // The extensible format with a list chunk before the data, and a float format with a
    // longer format chunk.
    std::vector<uint8_t> data;
    for (int i = 0; i < 64; ++i)
        PutLittle(data, uint64_t(int16_t(i * 997)), 2);
    WriteSeed(root / "audio_file", "extensible",
              RiffWave({{"fmt ", FormatChunk(0xFFFE, 2, 44100, 16, 40)},
                        {"LIST", {'I', 'N', 'F', 'O'}},
                        {"data", data}}));
    WriteSeed(root / "audio_file", "float-format-18",
              RiffWave({{"fmt ", FormatChunk(3, 1, 44100, 32, 18)}, {"data", data}}));

    // MPEG audio: silent frames of every layer, and encoded signals when the encoders exist.
    for (int layer = 1; layer <= 3; ++layer)
        WriteSeed(root / "mp3", "silent-layer" + std::to_string(layer), SilentMpegFrames(layer, 4));
    const std::string wav = scratch.Folder() + "/signal.wav";
    const std::string mp3 = scratch.Folder() + "/signal.mp3";
    const std::vector<uint8_t> stereo = WrittenWav(scratch, kWaveSigned16, 44100, 2, 0.15);
    WriteSeed(scratch.Folder(), "signal.wav", stereo);
    const std::vector<std::vector<std::string>> encodings = {
        {"lame", "--quiet", "-b", "128", wav, mp3},
        {"lame", "--quiet", "-V", "6", "-m", "m", wav, mp3},
        {"lame", "--quiet", "-b", "32", "--resample", "22.05", wav, mp3},
        {"lame", "--quiet", "-b", "8", "--resample", "8", "-m", "m", wav, mp3},
        {"lame", "--quiet", "-b", "96", "-m", "j", "-p", wav, mp3},
        {"twolame", "--quiet", "-b", "192", wav, mp3},
    };
    index = 0;
    for (const std::vector<std::string>& encoding : encodings)
    {
        std::filesystem::remove(mp3);
        if (!RunTool(encoding))
            continue;
        const std::vector<uint8_t> bytes = ReadFile(mp3);
        const std::string name = "encoded" + std::to_string(index++);
        WriteSeed(root / "mp3", name, bytes);
        WriteSeed(root / "audio_file", name, bytes);
    }
}

// A variable-length quantity of a MIDI file.
void PutQuantity(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t groups[5];
    int count = 0;
    do
        groups[count++] = uint8_t(value & 0x7F);
    while ((value >>= 7) != 0);
    while (count-- > 0)
        out.push_back(uint8_t(groups[count] | (count > 0 ? 0x80 : 0)));
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

std::vector<uint8_t> MidiChunk(const char* id, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> chunk(id, id + 4);
    PutBigEndian(chunk, uint32_t(body.size()), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

// A track of timed events (delta, then the bytes), closed by the end-of-track event.
std::vector<uint8_t> MidiTrack(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& events)
{
    std::vector<uint8_t> body;
    for (const auto& [delta, bytes] : events)
    {
        PutQuantity(body, delta);
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    return MidiChunk("MTrk", body);
}

std::vector<uint8_t> MidiFile(uint16_t format, uint16_t division,
                              const std::vector<std::vector<uint8_t>>& tracks)
{
    std::vector<uint8_t> header;
    PutBigEndian(header, format, 2);
    PutBigEndian(header, uint16_t(tracks.size()), 2);
    PutBigEndian(header, division, 2);
    std::vector<uint8_t> file = MidiChunk("MThd", header);
    for (const std::vector<uint8_t>& track : tracks)
        file.insert(file.end(), track.begin(), track.end());
    return file;
}

void WriteMidiSeeds(const std::filesystem::path& root)
{
    const std::vector<uint8_t> notes = MidiTrack({
        {0, {0xFF, 0x03, 0x05, 'n', 'o', 't', 'e', 's'}},
        {0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
        {0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}},
        {0, {0x90, 60, 100}},
        {96, {64, 90}}, // running status
        {96, {0x80, 60, 0}},
        {0, {0x80, 64, 0}},
        {10, {0xB0, 7, 80}},
        {10, {0xE0, 0x00, 0x50}},
        {10, {0xC0, 5}},
        {10, {0xF0, 0x03, 0x7E, 0x01, 0xF7}},
        {500, {0x90, 72, 64}},
        {0x0FFFFF, {0x80, 72, 64}},
    });
    const std::vector<uint8_t> tempo = MidiTrack({{0, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}}});
    WriteSeed(root / "midi_file", "format0", MidiFile(0, 96, {notes}));
    WriteSeed(root / "midi_file", "format1", MidiFile(1, 480, {tempo, notes, notes}));
    // Frames of 25 per second with 40 ticks each.
    WriteSeed(root / "midi_file", "frames", MidiFile(1, 0xE728, {tempo, notes}));
}

void WriteAutomationSeeds(const std::filesystem::path& root, const InputFile& scratch)
{
    CSequencer sequencer(nullptr);
    std::unique_ptr<CSeqSharedMedia> media = sequencer.GetPool().CreateMedia(kSeqMediaFloat);
    auto& automation = static_cast<CSeqSharedFloat&>(*media);
    for (double time : {0.0, 0.5, 1.0, 2.5, 3.0})
        automation.AddPoint(time, float(time * 0.25));
    const std::string path = scratch.Folder() + "/points.vqa";
    if (automation.ExportFile(path, 0.0, 4.0))
        WriteSeed(root / "automation_file", "points", ReadFile(path));
}

void WriteTextSeeds(const std::filesystem::path& folder, const std::vector<std::string>& texts)
{
    int index = 0;
    for (const std::string& text : texts)
        WriteSeed(folder, "text" + std::to_string(index++), Bytes(text));
}

void WriteSettingsSeeds(const std::filesystem::path& root, const InputFile& scratch)
{
    // The first lines of each style table's file: the whole files are long enough to slow
    // every run down.
    constexpr int kStyleLines = 40;
    const std::string path = scratch.Folder() + "/settings.ini";
    int index = 0;
    for (CStyleSettings* style : {&GetSchematicStyle(), &GetUiStyle()})
    {
        if (!style->GetDefaults().Save(path, true))
            continue;
        std::vector<uint8_t> lines = ReadFile(path);
        size_t cut = 0;
        for (int line = 0; line < kStyleLines && cut < lines.size(); ++line)
        {
            const auto end = std::find(lines.begin() + std::ptrdiff_t(cut), lines.end(), '\n');
            cut = end == lines.end() ? lines.size() : size_t(end - lines.begin()) + 1;
        }
        lines.resize(cut);
        WriteSeed(root / "settings", "style" + std::to_string(index++), lines);
    }
    WriteSeed(root / "settings", "lines",
              Bytes("ColorBackground = #ff102030\r\nFloatLinkWidth = 2.5\r\n"
                    "ColorGridMajor = ColorBackground\r\nBoolShowGrid = yes\r\n"
                    "StringFontName = \"Arial\"\r\n"));
    const std::string registry = scratch.Folder() + "/registry.txt";
    platform::RegistryStore store(registry);
    const std::string key = "Software\\Sorvantique\\Velmorant";
    const uint32_t version = 0x01020304;
    store.OpenKey(platform::RegistryRoot::CurrentUser, key, true);
    store.SetValue(platform::RegistryRoot::CurrentUser, key, "Path", platform::kRegSz, "/a/b", 5);
    store.SetValue(platform::RegistryRoot::CurrentUser, key, "Version", platform::kRegDword,
                   &version, sizeof version);
    WriteSeed(root / "settings", "registry", ReadFile(registry));
}

// A JPEG picture with an EXIF block that turns it (orientation 6), put after its start marker.
std::vector<uint8_t> WithExifOrientation(std::vector<uint8_t> jpeg)
{
    const std::vector<uint8_t> exif = {
        0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,
        // Little-endian TIFF header, the first directory at 8 with one entry.
        'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00,
        // Orientation: type SHORT, count 1, value 6; no next directory.
        0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00};
    if (jpeg.size() >= 2)
        jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    return jpeg;
}

void WriteImageSeeds(const std::filesystem::path& root)
{
    platform::Bitmap picture(7, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            picture.SetPixel(x, y,
                             uint32_t(0x40 + 0x20 * y) << 24 | uint32_t(x * 36) << 16 |
                                 uint32_t(y * 50) << 8 | uint32_t(255 - x * 30));
    WriteSeed(root / "image", "png", platform::EncodePng(picture));
    const std::vector<uint8_t> jpeg = platform::EncodeJpeg(picture, 75);
    WriteSeed(root / "image", "jpeg", jpeg);
    WriteSeed(root / "image", "jpeg-exif", WithExifOrientation(jpeg));
    for (const char* type : {"bmp", "gif", "tiff"})
    {
        platform::ImageEncoderClsid clsid;
        std::vector<uint8_t> bytes;
        if (platform::FindImageEncoderClsid(std::string("image/") + type, &clsid) >= 0 &&
            platform::EncodeImage(picture, clsid, bytes))
            WriteSeed(root / "image", type, bytes);
    }
}

// Grammars in the byte layout of tests/support/RuleGrammarBytes.h, each with its text.
void WriteRuleSeeds(const std::filesystem::path& root)
{
    const std::vector<std::vector<uint8_t>> grammars = {
        // Numbers separated by commas: S0 = S1 S2, S1 = number, S2 = S3*, S3 = "," S1.
        {3, 9, 1, 2,   0x80, 2,   0,   0,   0x80, 10,  3,   0,   0x80, 0,   0,
         0, 1, 1, ',', '1',  ',', ' ', '2', '.',  '5', 'e', '3', ',',  '-', '4'},
        // An identifier: S0 = letter S1, S1 = S2*, S2 = letter or digit.
        {2, 3, 1, 0, 1, 10, 2, 0, 0x80, 3, 0, 0, 0x80, 'a', 'b', '1', '2'},
        // Keywords or integers: S0 = S1+, S1 = S2 | S3, S2 = "let" S4, S3 = integer,
        // S4 = [a-z].
        {4,   8, 1, 0, 0x80, 7, 2,   3,   0x80, 0,   0,   0,   4,   3,   'l', 'e',
         't', 4, 0, 0, 0x80, 1, 'a', 'z', 0x80, 'l', 'e', 't', 'x', ' ', '4', '2'},
        // A sign, maybe, and an action over an integer: S0 = S1 S2, S1 = S3?, S2 = action S4,
        // S3 = [+-], S4 = integer, S5 takes S0's parser.
        {5,   9,   1,    2, 0x80, 6, 3,    0,  0x80, 5, 4,    0,   0x80, 1,
         '+', '-', 0x80, 4, 0,    0, 0x80, 11, 0,    0, 0x80, '-', '7'},
        // The doubling grammar over a few letters: S0 = S1 S0, S1 = [a-z] S2, S2 = S0?.
        {2, 9, 1, 0, 0x80, 1, 'a', 'z', 2, 6, 0, 0, 0x80, 'a', 'b', 'c', 'd'},
    };
    int index = 0;
    for (const std::vector<uint8_t>& grammar : grammars)
        WriteSeed(root / "rules", "grammar" + std::to_string(index++), grammar);
}

} // namespace

void WriteReaderSeeds(const std::filesystem::path& root)
{
    const InputFile scratch("scratch");
    WriteAudioSeeds(root, scratch);
    WriteMidiSeeds(root);
    WriteAutomationSeeds(root, scratch);
    WriteSettingsSeeds(root, scratch);
    WriteImageSeeds(root);
    WriteRuleSeeds(root);
    WriteTextSeeds(
        root / "svg",
        {"<svg width='40' height='30'><rect x='2' y='3' width='20' height='10' fill='red' "
         "stroke='#00f' stroke-width='2'/></svg>",
         "<svg viewBox='0 0 100 100' width='50' height='50'><g transform='translate(10,10) "
         "rotate(30) scale(0.5)'><circle cx='50' cy='50' r='40' fill='green'/><ellipse cx='20' "
         "cy='20' rx='10' ry='5' style='fill:blue;opacity:0.5'/></g></svg>",
         "<?xml version='1.0'?><svg width='64' height='64'><path d='M10 10 C 20 0, 40 0, 50 10 "
         "S 80 20, 60 40 Q 40 60 20 40 T 10 10 Z m5 5 l10 0 h5 v5 a5 5 0 0 1 -10 0 z' "
         "fill='none' stroke='black'/></svg>",
         "<svg width='30' height='20'><defs><linearGradient id='g' x1='0' x2='1' "
         "spreadMethod='reflect'><stop offset='0' stop-color='red'/><stop offset='1' "
         "stop-color='blue' stop-opacity='0.5'/></linearGradient><radialGradient id='r' "
         "gradientTransform='scale(2)'><stop offset='0.2' stop-color='#fff'/></radialGradient>"
         "</defs><polygon points='0,0 30,0 15,20' fill='url(#g)'/><polyline points='0,20 10,5 "
         "20,20' stroke='url(#r)' fill='none'/><line x1='0' y1='0' x2='30' y2='20' "
         "stroke='rgb(10,200,30)'/></svg>",
         "<svg width='10mm' height='2in'><rect width='5mm' height='1cm' rx='1' fill='#abc'/>"
         "</svg>"});
    // One gradient of many stops in falling order, filling many shapes: long enough that the
    // fuzzer's length limit lets inputs of that size through.
    std::string stops = "<svg width='20' height='20'><linearGradient id='g'>";
    for (int i = 2000; i-- > 0;)
        stops += "<stop offset='" + std::to_string(i / 2000.0) + "' stop-color='#" +
                 std::to_string(100000 + i) + "'/>";
    stops += "</linearGradient>";
    for (int i = 0; i < 2000; ++i)
        stops += "<rect width='20' height='20' fill='url(#g)'/>";
    WriteSeed(root / "svg", "gradient-stops", Bytes(stops + "</svg>"));
    WriteTextSeeds(root / "sfz",
                   {"<group> lovel=0 hivel=127 ampeg_release=0.3\n<region> sample=piano.wav "
                    "lokey=c4 hikey=e4 pitch_keycenter=d4\n<region> sample=sub/other.wav key=61 "
                    "loop_mode=loop_continuous loop_start=10 loop_end=2000 volume=-3.5\n",
                    "// a comment\n<region>sample=a b.wav transpose=-12 tune=15 pan=-30 "
                    "offset=100 end=5000 trigger=release\n/* block\ncomment */ <region> "
                    "sample=input.sfz lokey=a#2 hikey=127\n"});
    WriteTextSeeds(root / "expression",
                   {"1 + 2 * 3 ^ 2 - (4 / 5)", "sin(pi / 4) * cos(x) + max(a, b, 3)",
                    "0x1F + $ff + 0b101 + 0o17 - 2.5k * 3m + 1e-3", "-(-x) ^ -y ^ 2",
                    "sqrt(abs(z)) / log(10) + exp(1) + floor(2.7) + 5u"});
    WriteTextSeeds(root / "path_args",
                   {std::string("\x02") + "\"/usr/local/my prog/run.sh\" -a 1 /b \"two words\"",
                    std::string("\x01") + "/folder/sub/../other/./last",
                    std::string("\x00", 1) + "relative\\windows\\file.name.ext",
                    std::string("\x03") + "prog -x=\"quoted \\\" inner\" --long value"});
    WriteTextSeeds(root / "string_format",
                   {"NOWRAP, VERT\nCENTER\nBOTTOM\nValue %8.3f units",
                    "3\n2\n1\nline one\nline two %-10s|", "RIGHTTO\nFAR\nDOWN\n%+05d and %% and %x",
                    "\n\n\n%.4096e"});
}

} // namespace fuzz
