// Bitmap components in a schematic appended to the plug-in, rendered by the command-line host:
// a picture held in the image pool by its index and a bitmap array stored as PNG entries are
// loaded with the plug-in, and their widths drive a code component's streams.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "engine/FileVersion.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "platform/draw/ImageCodec.h"
#include "primitives/gui/InstBitmapArea.h"
#include "primitives/gui/InstBitmapArray.h"
#include "primitives/gui/InstBitmapFile.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Two pictures of different widths enter a schematic through hand-made component records, and the
// widths are read back from the WAV file that the host writes. One record only points into the
// image pool, while the other carries its PNG bytes itself, so the two channels cover two ways of
// storing a picture. BuildSchematic passes both records through LoadRecord, links the widths to
// the code component and saves the result, which the test then renders at two rates.
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoOutputPin = 9;

const char* const kCode = "streamin picture; streamin entry; streamout left; streamout right;\n"
                          "left = picture*0.01;\n"
                          "right = entry*0.01;\n";

// Every pixel gets the same colour, since the test measures only widths.
std::unique_ptr<platform::Bitmap> Picture(int32_t width, int32_t height)
{
    auto bitmap = std::make_unique<platform::Bitmap>(width, height);
    for (uint32_t& pixel : bitmap->GetPixels())
        pixel = 0xFF336699;
    return bitmap;
}

// The bytes go through the component's own Load at the current file version, so a record must have
// the layout which that version expects.
void LoadRecord(CInst* component, const std::vector<uint8_t>& record)
{
    platform::MemFile file(record);
    platform::Archive archive(file, platform::Archive::kLoad);
    component->Load(archive, kCurrentFileVersion);
}

// The picture component's own record with the pool index in place of the one it saved.
std::vector<uint8_t> RecordWithPoolIndex(CInst* component, int32_t index)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    component->Save(archive);
    std::vector<uint8_t> record = file.Detach();
    // This relies on the record ending with the pool index as four bytes in the machine's byte
    // order. If a field were saved after the index, this write would overwrite that field instead.
    std::memcpy(&record[record.size() - 4], &index, 4);
    return record;
}

// An array record: a 20 x 10 picture at index 0, then two empty entries.
std::vector<uint8_t> ArrayRecord()
{
    const std::vector<uint8_t> png = platform::EncodePng(*Picture(20, 10));
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // The entry count 3 comes first, then one presence byte per entry: a 1 is followed by the
    // PNG's length and bytes, a 0 by nothing.
    archive << int32_t{3} << uint8_t{1} << uint32_t(png.size());
    archive.Write(png.data(), png.size());
    archive << uint8_t{0} << uint8_t{0};
    return file.Detach();
}

std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    CInst* picture = schematic.Add(CInstBitmapFile::kTypeId, 2, 2);
    std::unique_ptr<platform::Bitmap> pooled = Picture(64, 32);
    schematic.Synth().m_imagePool.AddBitmap(pooled);
    // Index 0 means the picture added just above, the only one this function puts into the pool.
    LoadRecord(picture, RecordWithPoolIndex(picture, 0));

    CInst* array = schematic.Add(CInstBitmapArrayFromBitmap::kTypeId, 2, 8);
    LoadRecord(array, ArrayRecord());
    CInst* getAt = schematic.Add(CInstBitmapArrayGetAt::kTypeId, 10, 8);
    // Only input 0 is linked here, and the expected width of 20 depends on entry 0 being picked,
    // as the other two entries are empty.
    schematic.Link(array->GetOutput(0), getAt->GetInput(0));
    CInst* size = schematic.Add(CInstBitmapSize::kTypeId, 16, 8);
    schematic.Link(getAt->GetOutput(0), size->GetInput(0));

    auto* code = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 24, 2));
    CMultiLineStateData state;
    state.text = kCode;
    // The text is set before the links are made, because they use the pins that its streamin and
    // streamout lines declare.
    code->SetData(&state);
    schematic.Link(picture->GetOutput(1), code->GetInput(0));
    schematic.Link(size->GetOutput(0), code->GetInput(1));
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out = schematic.Add(kMonoOutputPin, 40, 2 + 4.0f * float(channel),
                                   channel == 0 ? "Left" : "Right");
        // The declared output streams start at pin 1, so left is output 1 and right is output 2.
        schematic.Link(code->GetOutput(1 + channel), out->GetInput(0));
    }
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmBm";
    schematic.header.m_effectName = "Bitmaps";
    return schematic.Save();
}

} // namespace

TEST(HostBitmap, PooledAndStoredPicturesComeBackWithThePlugIn)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildSchematic(), "Bitmaps.so");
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
        for (size_t i = 512; i < 1024; ++i)
        {
            // The widths 64 and 20 times 0.01 give 0.64 and 0.2, compared with a tolerance because
            // 0.01 is not exact in binary.
            ASSERT_NEAR(channels[0][i], 0.64f, 1e-6f) << rate << " " << i;
            ASSERT_NEAR(channels[1][i], 0.2f, 1e-6f) << rate << " " << i;
        }
    }
}
