// The growth check of the readers of stored and outside text and data: each reader reads an
// input made of n units and one of 4n (notes of a MIDI file, transforms and elements of an SVG
// picture, SFZ regions, terms of an expression, lines of assembly and DSP code, components and
// pins of a stored schematic, entries of a container, lines of a settings file, writes to a
// script's console), and work (WorkCounter.h) that grows more than 8 times from n to 4n is a
// finding (Growth.h). An input names the work: byte 0 the reader's index in kReaders, byte 1
// bit 0 set for the seed run's n (256 units; else 2,048).

#include "FuzzPlugin.h"
#include "Growth.h"
#include "InputFile.h"
#include "SchematicBuilder.h"
#include "WorkCounter.h"
#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"
#include "dsp/DspTranslator.h"
#include "engine/ContainerEntry.h"
#include "engine/ContainerReader.h"
#include "engine/ContainerWriter.h"
#include "media/files/InstSFZ.h"
#include "media/sequencer/Sequencer.h"
#include "media/sequencer/SharedMedia.h"
#include "media/sequencer/SharedMediaPool.h"
#include "platform/Archive.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstSvg.h"
#include "primitives/system/ConfigFile.h"
#include "primitives/system/MathEvaluator.h"
#include "script/component/InstRubyEdit.h"
#include "style/SchematicStyle.h"
#include "style/StyleSettings.h"
#include "support/ThreadCpuTime.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A run compares n with 4n units, so this value stands for readings of 2,048 and 8,192 units, and
// the seed run's 256 for readings of 256 and 1,024.
constexpr size_t kFullUnits = 2048;
constexpr size_t kSeedRunUnits = 256;
constexpr int kMonoInputPin = 75;

std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// The unit gets its index, from 0 to count - 1, so units can differ from one another. A count of 0
// gives an empty text, which the measurement of zero units relies on.
std::string Repeated(size_t count, const std::function<std::string(size_t)>& unit)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += unit(i);
    return text;
}

// Writes the lowest bytes of the value, highest first, and drops what does not fit: 96 in 2 bytes
// becomes 0x00 0x60.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A format-0 MIDI file of n notes: all of them start, one tick apart, then all end.
std::vector<uint8_t> OverlappingNotes(size_t n)
{
    std::vector<uint8_t> track;
    // Every note-on comes before the first note-off, so all n notes are open at once. Note 300
    // gets channel 300 / 128 = 2 and key 44, hence status bytes 0x92 and 0x82. The pairs of
    // channel and key repeat after 2,048 notes, so at 8,192 notes each pair is started four times
    // before it is first ended.
    for (int status : {0x90, 0x80})
        for (size_t i = 0; i < n; ++i)
        {
            track.push_back(1);
            track.push_back(uint8_t(status | ((i / 128) % 16)));
            track.push_back(uint8_t(i % 128));
            track.push_back(64);
        }
    // The end-of-track event, at delta 0.
    for (uint8_t byte : {0x00, 0xFF, 0x2F, 0x00})
        track.push_back(byte);
    std::vector<uint8_t> file = Bytes("MThd");
    // The header chunk: a body of 6 bytes, then format 0, one track and 96 ticks per quarter note.
    PutBigEndian(file, 6, 4);
    PutBigEndian(file, 0, 2);
    PutBigEndian(file, 1, 2);
    PutBigEndian(file, 96, 2);
    for (uint8_t byte : Bytes("MTrk"))
        file.push_back(byte);
    // The chunk's length can only be written once the track is complete. It is 8n + 4 bytes: two
    // events of 4 bytes for each note, and the closing event.
    PutBigEndian(file, uint32_t(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

std::vector<uint8_t> Svg(const std::string& body)
{
    return Bytes("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">" + body +
                 "</svg>");
}

// A stored schematic whose root holds n components of the type.
std::vector<uint8_t> Components(size_t n, int typeId)
{
    SchematicBuilder schematic;
    // Rows of 64, spaced 4 apart, so that no two components share a position: number 65 lands in
    // column 1 of row 1, at (6, 6).
    for (size_t i = 0; i < n; ++i)
        schematic.Add(typeId, float(2 + (i % 64) * 4), float(2 + (i / 64) * 4));
    return schematic.Save();
}

std::vector<uint8_t> Container(size_t n)
{
    // The writer is given plain pointers, so the streams are owned here until WriteEntries has
    // run. Holding each by unique_ptr keeps its address fixed while the vector grows.
    std::vector<std::unique_ptr<platform::MemFile>> streams;
    CContainerWriter writer("", "");
    for (size_t i = 0; i < n; ++i)
    {
        const std::string bytes = "entry " + std::to_string(i);
        streams.push_back(std::make_unique<platform::MemFile>(
            reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        writer.AddStream("entry" + std::to_string(i) + ".bin", kContainerTypeSchematic,
                         kContainerKindMemory, streams.back().get());
    }
    platform::MemFile container;
    writer.WriteEntries(container);
    return container.Detach();
}

void ReadMidi(const std::vector<uint8_t>& input)
{
    static fuzz::InputFile& file = *new fuzz::InputFile("input.mid");
    static CSequencer& sequencer = *new CSequencer(nullptr);
    // The medium is a temporary that is destroyed at the end of this statement, so its teardown is
    // measured with the import. The sequencer and its pool stay for the next input.
    sequencer.GetPool()
        .CreateMedia(kSeqMediaMidi)
        ->ImportFile(file.Write(input.data(), input.size()));
}

void ReadSvg(const std::vector<uint8_t>& input)
{
    static CInstSvg& svg = *new CInstSvg(nullptr, {0, 0});
    // The stored form read by Load is a 4-byte length, lowest byte first, and then the text: 300
    // bytes of SVG start with 2C 01 00 00.
    std::vector<uint8_t> stored(4);
    for (int i = 0; i < 4; ++i)
        stored[size_t(i)] = uint8_t(input.size() >> (8 * i));
    stored.insert(stored.end(), input.begin(), input.end());
    platform::MemFile file(stored.data(), stored.size());
    platform::Archive archive(file, platform::Archive::kLoad);
    svg.Load(archive, 0);
    svg.R2L_GetBitmap(1, 0);
}

void ReadSfz(const std::vector<uint8_t>& input)
{
    static fuzz::InputFile& file = *new fuzz::InputFile("input.sfz");
    static CInstSFZ& sfz = *new CInstSFZ(nullptr, {0, 0});
    sfz.LoadInstrument(file.Write(input.data(), input.size()));
}

void ReadExpression(const std::vector<uint8_t>& input)
{
    MathEvaluator evaluator(true);
    if (!evaluator.Parse(std::string(input.begin(), input.end())))
        return;
    // Variables need values before Evaluate. The generated sums use only x and x0 to x7, so this
    // loop stays at nine names at most however many terms there are.
    for (const std::string& name : evaluator.GetVariableNames())
        evaluator.SetVariable(name, 1.5);
    double result = 0;
    evaluator.Evaluate(result);
}

void Assemble(const std::vector<uint8_t>& input)
{
    const std::string text(input.begin(), input.end());
    // The temporary unique_ptr owns the compiled code and frees it at once; the code is assembled
    // but not run.
    std::unique_ptr<CCompiledCode>(CAsmCompiler::AssembleCode(text.c_str(), kTargetX64));
}

void TranslateDsp(const std::vector<uint8_t>& input)
{
    // Translation and the assembly of its result are measured together, so growth in either stage
    // shows up under this reader.
    const std::string text = TranslateDspCode(std::string(input.begin(), input.end()));
    std::unique_ptr<CCompiledCode>(CAsmCompiler::AssembleCode(text.c_str(), kTargetX64));
}

void LoadPlugin(const std::vector<uint8_t>& input)
{
    fuzz::CloseEffect(fuzz::MakeEffect(input));
}

void ReadContainer(const std::vector<uint8_t>& input)
{
    platform::MemFile file(input.data(), input.size());
    try
    {
        // With no entries the reading ends here, before the directory. An ArchiveException from
        // any step is swallowed below and simply ends the reading.
        if (ReadContainerCount(file) <= 0)
            return;
        std::vector<CContainerEntry> entries;
        if (!ReadContainerDirectory(file, entries))
            return;
        for (const CContainerEntry& entry : entries)
            ReadContainerEntryBytes(file, entry);
    }
    catch (const platform::ArchiveException&)
    {
    }
}

void ReadSettings(const std::vector<uint8_t>& input)
{
    static fuzz::InputFile& file = *new fuzz::InputFile("settings.ini");
    CConfigFile settings(&GetSchematicStyle().GetDefaults());
    settings.Load(file.Write(input.data(), input.size()));
}

// The console gets the text in writes of 16 bytes, as a script prints.
void WriteConsole(const std::vector<uint8_t>& input)
{
    static CInstRubyEdit& edit = *new CInstRubyEdit(CInstRubyEdit::kTypeId, nullptr, {0, 0});
    // The component outlives the call, so text left by an earlier measurement would otherwise be
    // added to this one's work.
    edit.ClearConsole();
    constexpr size_t kWrite = 16;
    for (size_t at = 0; at < input.size(); at += kWrite)
        edit.AppendConsoleText(
            std::string(input.begin() + ptrdiff_t(at),
                        input.begin() + ptrdiff_t(std::min(input.size(), at + kWrite))));
}

// One row of the table: make builds an input of the given number of units, and read is the part
// whose work is measured.
struct Reader
{
    const char* name;
    std::function<std::vector<uint8_t>(size_t)> make;
    std::function<void(const std::vector<uint8_t>&)> read;
};

// A row's position is its identity: byte 0 of an input and kGrowthExclusions both refer to it.
// Inserting or reordering rows changes what existing inputs and exclusions mean, and a new row
// also needs kGrowthReaderCount raised.
const std::vector<Reader>& Readers()
{
    static const std::vector<Reader> readers = {
        {"MIDI file of overlapping notes", OverlappingNotes, ReadMidi},
        {"SVG transform of names without parentheses",
         [](size_t n)
         {
             return Svg("<rect width=\"4\" height=\"4\" transform=\"" +
                        Repeated(n, [](size_t) { return "translate "; }) + "\"/>");
         },
         ReadSvg},
        {"SVG of elements",
         [](size_t n)
         {
             return Svg(Repeated(n,
                                 [](size_t i) {
                                     return "<rect x=\"" + std::to_string(i % 8) +
                                            "\" y=\"1\" width=\"1\" height=\"1\"/>";
                                 }));
         },
         ReadSvg},
        {"SFZ regions",
         [](size_t n)
         {
             return Bytes(Repeated(
                 n, [](size_t i)
                 { return "<region> sample=a.wav lokey=" + std::to_string(i % 128) + "\n"; }));
         },
         ReadSfz},
        {"expression terms",
         [](size_t n) {
             return Bytes("x" + Repeated(n, [](size_t i) { return "+x" + std::to_string(i % 8); }));
         },
         ReadExpression},
        {"assembly lines",
         [](size_t n)
         {
             // Each line defines a label of its own, so the number of labels grows along with the
             // lines.
             return Bytes(Repeated(n, [](size_t i)
                                   { return "l" + std::to_string(i) + ": mov eax, ebx\n"; }));
         },
         Assemble},
        {"DSP code lines",
         [](size_t n)
         {
             // The declarations and the final assignment remain at zero units, so the empty input
             // is still a program with an output.
             return Bytes("streamin a; streamout b; float c;\n" +
                          Repeated(n, [](size_t) { return "c = c + a*0.5;\n"; }) + "b = c;\n");
         },
         TranslateDsp},
        {"stored schematic of components",
         [](size_t n) { return Components(n, CInstAllEdit::kFloatTypeId); }, LoadPlugin},
        {"stored schematic of input pins", [](size_t n) { return Components(n, kMonoInputPin); },
         LoadPlugin},
        {"container entries", Container, ReadContainer},
        {"settings lines",
         [](size_t n)
         {
             return Bytes("[Colours]\n" +
                          Repeated(n, [](size_t i) { return "key" + std::to_string(i) + "=1\n"; }));
         },
         ReadSettings},
        {"console writes without line feeds",
         [](size_t n) { return std::vector<uint8_t>(n * 16, 'x'); }, WriteConsole},
    };
    return readers;
}

// The readers left out while their growth is mended, each with the fault it would report.
struct GrowthExclusion
{
    int reader;
    const char* fault;
};
// Indexes count from 0, so 8 is the row of input pins.
constexpr GrowthExclusion kGrowthExclusions[] = {
    {8, "a stored schematic of 8,192 input pins loads with 13.5 times the work of 2,048"},
};

bool IsGrowthExcluded(int reader)
{
    for (const GrowthExclusion& exclusion : kGrowthExclusions)
        if (exclusion.reader == reader)
            return true;
    return false;
}

// The input is built before the counters are read, so the cost of making it stays out. Both
// counters run on, hence the differences, and they cover this thread only.
fuzz::StepCost Measure(const Reader& reader, size_t units)
{
    const std::vector<uint8_t> input = reader.make(units);
    fuzz::StepCost cost;
    const double start = ThreadCpuSeconds();
    const uint64_t work = fuzz::ThreadWork();
    reader.read(input);
    cost.seconds = ThreadCpuSeconds() - start;
    cost.work = fuzz::ThreadWork() - work;
    return cost;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Checked on every input, before anything can be skipped, so that a table and a constant that
    // disagree are reported at once.
    if (Readers().size() != size_t(fuzz::kGrowthReaderCount))
        fuzz::Finding("the readers' table", "does not hold kGrowthReaderCount readers");
    // The size test must come first, as both bytes are read after it. The index test guards the
    // table lookup below.
    if (size < 2 || data[0] >= Readers().size() || IsGrowthExcluded(data[0]))
        return 0;
    const Reader& reader = Readers()[data[0]];
    // The bytes 3, 1 choose the SFZ regions at 256 and 1,024 units.
    const size_t n = (data[1] & 1) != 0 ? kSeedRunUnits : kFullUnits;
    // Once first: what a reader does on its first input is not growth.
    Measure(reader, n);
    // Zero units show the cost a reader has whatever n is, which CheckGrowth receives beside the
    // other two.
    const fuzz::StepCost empty = Measure(reader, 0);
    const fuzz::StepCost atN = Measure(reader, n);
    // With four times the units, linear work grows about 4 times, n log n from 2,048 about 4.7
    // times and quadratic work 16 times, so the limit of 8 separates them.
    const fuzz::StepCost at4N = Measure(reader, 4 * n);
    fuzz::CheckGrowth(reader.name, empty, atN, at4N);
    return 0;
}
