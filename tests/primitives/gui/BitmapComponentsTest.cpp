// The bitmap components: measures, drawing a view chain into a bitmap, resizing, saving with
// format names, holding, arrays, and the picture component with the image pool; stored
// records compared byte by byte.

#include "ViewBench.h"

#include "engine/FileVersion.h"
#include "engine/ImagePool.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstModuleGui.h"
#include "platform/Archive.h"
#include "platform/AudioThread.h"
#include "platform/ProcessState.h"
#include "platform/draw/ImageCodec.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "platform/ui/Clipboard.h"
#include "primitives/gui/InstBitmapArea.h"
#include "primitives/gui/InstBitmapArray.h"
#include "primitives/gui/InstBitmapCreate.h"
#include "primitives/gui/InstBitmapFile.h"
#include "primitives/gui/InstBitmapResize.h"
#include "primitives/gui/InstDrawBitmap.h"
#include "support/ManualGuiLoop.h"
#include "support/OtherThreadLock.h"
#include "support/PaintReads.h"
#include "support/SlowStepProbe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace
{

class BitmapComponents : public ViewBench
{
protected:
    static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static std::vector<uint8_t> ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(BitmapComponents, AreaAndSizeMeasureTheBitmapAndPassTriggersOn)
{
    auto* area = Add<CInstBitmapArea>();
    auto* size = Add<CInstBitmapSize>();
    DrawValueSource* source = DrawSource(area, 0, kCtBitmap);
    schematic.Link(source, 0, size, 0);
    EXPECT_EQ(area->R2L_GetArea(area->NewPassId(), 0), nullptr);
    EXPECT_EQ(size->R2L_GetInt(size->NewPassId(), 0), 0);

    source->bitmap = SolidBitmap(64, 32, 0xFF000000);
    platform::RectF* measured = area->R2L_GetArea(area->NewPassId(), 0);
    ASSERT_NE(measured, nullptr);
    EXPECT_EQ(measured->X, 0.0f);
    EXPECT_EQ(measured->Width, 64.0f);
    EXPECT_EQ(measured->Height, 32.0f);
    EXPECT_EQ(size->R2L_GetInt(size->NewPassId(), 0), 64);
    EXPECT_EQ(size->R2L_GetInt(size->NewPassId(), 1), 32);
    EXPECT_EQ(size->R2L_GetInt(size->NewPassId(), 2), 0);

    RecordingInst* areaWatch = schematic.Add(1, 0);
    schematic.Link(area, 0, areaWatch, 0);
    RecordingInst* sizeWatch = schematic.Add(2, 0);
    schematic.Link(size, 0, sizeWatch, 0);
    schematic.Link(size, 1, sizeWatch, 1);
    area->L2R_TriggerId(77, 0);
    size->L2R_TriggerId(78, 0);
    ASSERT_EQ(areaWatch->triggers.size(), 1u);
    EXPECT_EQ(areaWatch->triggers[0].passId, 77);
    ASSERT_EQ(sizeWatch->triggers.size(), 2u);
    EXPECT_EQ(sizeWatch->triggers[1].passId, 78);
}

TEST_F(BitmapComponents, CreateDrawsTheChainIntoANewBitmapAtTheScale)
{
    auto* create = Add<CInstBitmapCreate>();
    DrawSource(create, 0, kCtInt)->intValue = 200;
    DrawSource(create, 1, kCtInt)->intValue = 100;
    DrawValueSource* scale = DrawSource(create, 2, kCtFloat);
    scale->floatValue = 10;
    FillSink* sink = Sink(create, {1, 1, 2, 2}, 0xFF00FF00, 1);
    RecordingInst* watcher = schematic.Add(3, 0);
    schematic.Link(create, 0, watcher, 0);
    schematic.Link(create, 2, watcher, 2);

    platform::RectF* viewArea = sink->m_inputs[0]->R2L_GetViewArea(create->NewPassId());
    ASSERT_NE(viewArea, nullptr);
    EXPECT_EQ(viewArea->Width, 20.0f);
    EXPECT_EQ(viewArea->Height, 10.0f);
    EXPECT_EQ(create->R2L_GetBitmap(create->NewPassId(), 0), nullptr);

    create->L2R_TriggerId(500, 3);
    platform::Bitmap* bitmap = create->R2L_GetBitmap(create->NewPassId(), 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 200);
    EXPECT_EQ(bitmap->GetHeight(), 100);
    EXPECT_EQ(sink->lastZoom, 10.0f);
    EXPECT_EQ(sink->lastFlags, 4u);
    ASSERT_EQ(sink->passes, std::vector<int32_t>{500});
    EXPECT_EQ(bitmap->GetPixel(15, 15), 0xFF00FF00u);
    EXPECT_EQ(bitmap->GetPixel(35, 15), 0u);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 2}));

    // A redraw draws over what is there, at the scale read again.
    scale->floatValue = 20;
    sink->colour = platform::Color(0xFF0000FF);
    create->L2R_TriggerId(501, 4);
    EXPECT_EQ(create->R2L_GetBitmap(create->NewPassId(), 0), bitmap);
    EXPECT_EQ(bitmap->GetPixel(25, 25), 0xFF0000FFu);
    EXPECT_EQ(bitmap->GetPixel(15, 15), 0xFF00FF00u);
}

// A redraw draws over the bitmap in place, under the audio mutex: a paint's picture is a copy,
// which a redraw never draws over and which, while another thread holds the mutex, stays the one
// the paint took before.
TEST_F(BitmapComponents, APaintsPictureOfCreateIsNeverHalfRedrawn)
{
    auto* create = Add<CInstBitmapCreate>();
    DrawSource(create, 0, kCtInt)->intValue = 20;
    DrawSource(create, 1, kCtInt)->intValue = 10;
    DrawSource(create, 2, kCtFloat)->floatValue = 1;
    FillSink* sink = Sink(create, {0, 0, 20, 10}, 0xFF00FF00, 1);
    create->L2R_TriggerId(create->NewPassId(), 3);
    const auto pixels = [&] { return create->R2L_GetBitmap(create->NewPassId(), 0)->GetPixels(); };
    platform::Bitmap* painted = nullptr;
    {
        std::lock_guard paint(schematic.synth.m_redrawMutex);
        painted = create->R2L_GetBitmap(create->NewPassId(), 0);
    }
    ASSERT_NE(painted, nullptr);
    const platform::PixelVector green = painted->GetPixels();
    // The redraw draws into the bitmap, never into the one the paint draws.
    sink->onDraw = [&](int32_t) { EXPECT_EQ(painted->GetPixels(), green); };
    sink->colour = platform::Color(0xFF0000FF);
    create->L2R_TriggerId(create->NewPassId(), 4);
    EXPECT_EQ(painted->GetPixels(), green);
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth,
        {[&] { return std::to_string(pixels()[0]) + " " + std::to_string(pixels()[199]); },
         [&]
         {
             sink->onDraw = nullptr;
             sink->colour = platform::Color(0xFFFF0000);
             create->L2R_TriggerId(create->NewPassId(), 4);
         }});
}

TEST_F(BitmapComponents, CreateOfNoSizeKeepsAFailedBitmapAndTheViewAreaNeedsAllThree)
{
    const struct
    {
        int32_t width;
        int32_t height;
    } sizes[] = {{0, 10}, {-3, 10}, {10, 0}, {10, -1}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        auto* create = Add<CInstBitmapCreate>();
        DrawSource(create, 0, kCtInt)->intValue = size.width;
        DrawSource(create, 1, kCtInt)->intValue = size.height;
        DrawSource(create, 2, kCtFloat)->floatValue = 1;
        FillSink* sink = Sink(create, {0, 0, 1, 1}, 0xFF00FF00, 1);
        RecordingInst* watcher = schematic.Add(3, 0);
        schematic.Link(create, 0, watcher, 0);
        schematic.Link(create, 2, watcher, 2);
        auto* area = Add<CInstBitmapArea>();
        schematic.Link(create, 0, area, 0);

        create->L2R_TriggerId(600, 3);
        // The failed bitmap is kept: the chain gets its draw message, the outputs fire and the
        // area of the bitmap is empty.
        platform::Bitmap* bitmap = create->R2L_GetBitmap(create->NewPassId(), 0);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->GetWidth(), 0);
        EXPECT_EQ(bitmap->GetHeight(), 0);
        EXPECT_EQ(sink->passes, std::vector<int32_t>{600});
        EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 2}));
        platform::RectF* measured = area->R2L_GetArea(area->NewPassId(), 0);
        ASSERT_NE(measured, nullptr);
        EXPECT_EQ(*measured, (platform::RectF{0, 0, 0, 0}));
        EXPECT_EQ(sink->m_inputs[0]->R2L_GetViewArea(create->NewPassId()), nullptr);

        // A redraw draws into it again and fires the outputs.
        watcher->triggers.clear();
        create->L2R_TriggerId(601, 4);
        EXPECT_EQ(sink->passes, (std::vector<int32_t>{600, 601}));
        EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 2}));
    }
}

TEST_F(BitmapComponents, DrawToBitmapDrawsOverACopyAtZoomEightWhenUnlinked)
{
    auto* draw = Add<CInstBitmapDrawToBitmap>();
    DrawValueSource* source = DrawSource(draw, 0, kCtBitmap);
    FillSink* sink = Sink(draw, {0, 0, 1, 1}, 0xFF0000FF, 1);
    draw->L2R_TriggerId(draw->NewPassId(), 2);
    EXPECT_EQ(draw->R2L_GetBitmap(0, 0), nullptr);

    source->bitmap = SolidBitmap(16, 16, 0xFFFF0000);
    draw->L2R_TriggerId(draw->NewPassId(), 0);
    platform::Bitmap* bitmap = draw->R2L_GetBitmap(0, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetPixelFormat(), platform::kPixelFormat32bppPArgb);
    EXPECT_EQ(sink->lastZoom, 8.0f);
    EXPECT_EQ(bitmap->GetPixel(3, 3), 0xFF0000FFu);
    EXPECT_EQ(bitmap->GetPixel(12, 12), 0xFFFF0000u);
    EXPECT_EQ(source->bitmap->GetPixel(3, 3), 0xFFFF0000u);
}

TEST_F(BitmapComponents, ResizeTruncatesTheScaledSize)
{
    auto* resize = Add<CInstBitmapResize>();
    DrawValueSource* source = DrawSource(resize, 0, kCtBitmap);
    DrawSource(resize, 1, kCtFloat)->floatValue = 0.5f;
    RecordingInst* watcher = schematic.Add(2, 0);
    schematic.Link(resize, 1, watcher, 1);
    resize->L2R_TriggerId(resize->NewPassId(), 2);
    EXPECT_TRUE(watcher->triggers.empty());

    source->bitmap = SolidBitmap(101, 51, 0xFF00FF00);
    resize->L2R_TriggerId(resize->NewPassId(), 2);
    platform::Bitmap* resized = resize->R2L_GetBitmap(0, 0);
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->GetWidth(), 50);
    EXPECT_EQ(resized->GetHeight(), 25);
    EXPECT_EQ(resized->GetPixel(25, 12), 0xFF00FF00u);
    EXPECT_EQ(watcher->triggers.size(), 1u);
}

TEST_F(BitmapComponents, ResizeToNoSizeKeepsAFailedBitmapAndFires)
{
    auto* resize = Add<CInstBitmapResize>();
    DrawValueSource* source = DrawSource(resize, 0, kCtBitmap);
    DrawValueSource* scale = DrawSource(resize, 1, kCtFloat);
    RecordingInst* watcher = schematic.Add(2, 0);
    schematic.Link(resize, 0, watcher, 0);
    schematic.Link(resize, 1, watcher, 1);
    auto* area = Add<CInstBitmapArea>();
    schematic.Link(resize, 0, area, 0);
    source->bitmap = SolidBitmap(4, 4, 0xFF00FF00);
    for (float factor : {0.0f, -2.0f, 0.1f})
    {
        SCOPED_TRACE(factor);
        watcher->triggers.clear();
        scale->floatValue = factor;
        resize->L2R_TriggerId(resize->NewPassId(), 2);
        platform::Bitmap* resized = resize->R2L_GetBitmap(0, 0);
        ASSERT_NE(resized, nullptr);
        EXPECT_EQ(resized->GetWidth(), 0);
        EXPECT_EQ(resized->GetHeight(), 0);
        EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1}));
        platform::RectF* measured = area->R2L_GetArea(area->NewPassId(), 0);
        ASSERT_NE(measured, nullptr);
        EXPECT_EQ(*measured, (platform::RectF{0, 0, 0, 0}));
    }
}

// A source that answers the bitmap of another component's output, as a link back to the
// resizer's own output would; its own bitmap while that output has none.
class OutputEcho : public DrawValueSource
{
public:
    OutputEcho(CInstCustom* parent, CInst* echoed)
        : DrawValueSource(parent, kCtBitmap), m_echoed(echoed)
    {
    }
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override
    {
        platform::Bitmap* echoed = m_echoed->R2L_GetBitmap(passId, 0);
        return echoed != nullptr ? echoed : DrawValueSource::R2L_GetBitmap(passId, index);
    }

private:
    CInst* m_echoed;
};

TEST_F(BitmapComponents, ResizeOfItsOwnOutputDrawsTheOldCopyBeforeItGoes)
{
    auto* resize = Add<CInstBitmapResize>();
    auto* echo = new OutputEcho(schematic.root, resize);
    schematic.root->m_content->AddComponent(echo);
    schematic.Link(echo, 0, resize, 0);
    DrawSource(resize, 1, kCtFloat)->floatValue = 0.5f;
    echo->bitmap = SolidBitmap(40, 20, 0xFF00FF00);
    resize->L2R_TriggerId(resize->NewPassId(), 2);
    ASSERT_NE(resize->R2L_GetBitmap(0, 0), nullptr);
    resize->L2R_TriggerId(resize->NewPassId(), 2);
    platform::Bitmap* twice = resize->R2L_GetBitmap(0, 0);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->GetWidth(), 10);
    EXPECT_EQ(twice->GetPixel(5, 2), 0xFF00FF00u);
}

struct SaveFormatCase
{
    const char* format;
    std::vector<uint8_t> signature;
};

// The GUI thread runs when the test pumps it: the file is written after the pass, and output
// 0 fires in the next.
class BitmapSaveFormats : public BitmapComponents,
                          public ::testing::WithParamInterface<SaveFormatCase>
{
protected:
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope manualGui{clock};
};

TEST_P(BitmapSaveFormats, TheFormatNameChoosesTheEncoderAndOtherNamesGivePng)
{
    TempFolder temp;
    auto* save = Add<CInstBitmapSave>();
    DrawSource(save, 0, kCtBitmap)->bitmap = SolidBitmap(8, 4, 0xFF336699);
    const std::string path = temp / "deeper/folder/picture.out";
    DrawSource(save, 1, kCtString)->stringValue = path;
    DrawSource(save, 3, kCtString)->stringValue = GetParam().format;
    RecordingInst* watcher = schematic.Add(1, 0);
    schematic.Link(save, 0, watcher, 0);
    ScopedSlowStepProbe probe;
    {
        platform::GuiPassScope pass;
        save->L2R_TriggerId(save->NewPassId(), 2);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("bitmap save"));
    EXPECT_TRUE(watcher->triggers.empty());
    platform::GuiThread::Get().Pump();
    EXPECT_EQ(watcher->triggers.size(), 1u);
    const std::vector<uint8_t> bytes = ReadFile(path);
    const std::vector<uint8_t>& signature = GetParam().signature;
    ASSERT_GE(bytes.size(), signature.size());
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
    std::unique_ptr<platform::Bitmap> decoded = platform::DecodeImage(bytes.data(), bytes.size());
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetWidth(), 8);
}

const std::vector<uint8_t> kPngSignature = {0x89, 'P', 'N', 'G'};

INSTANTIATE_TEST_SUITE_P(
    Formats, BitmapSaveFormats,
    ::testing::Values(SaveFormatCase{"png", kPngSignature}, SaveFormatCase{"PNG", kPngSignature},
                      SaveFormatCase{"jpg", kPngSignature}, SaveFormatCase{"none", kPngSignature},
                      SaveFormatCase{"bmp", {'B', 'M'}}, SaveFormatCase{"jpeg", {0xFF, 0xD8}},
                      SaveFormatCase{"gif", {'G', 'I', 'F'}},
                      SaveFormatCase{"tiff", {'I', 'I', 42, 0}}));

TEST_F(BitmapComponents, SaveWithoutABitmapWritesNothingAndTriggersNothing)
{
    TempFolder temp;
    auto* save = Add<CInstBitmapSave>();
    DrawSource(save, 0, kCtBitmap);
    DrawSource(save, 1, kCtString)->stringValue = temp / "none.png";
    RecordingInst* watcher = schematic.Add(1, 0);
    schematic.Link(save, 0, watcher, 0);
    save->L2R_TriggerId(save->NewPassId(), 2);
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_FALSE(std::ifstream(temp / "none.png").good());
}

TEST_F(BitmapComponents, SampleAndHoldKeepsACopyAndStoresItUnlessTheFormatIsNone)
{
    auto* hold = Add<CInstBitmapSampleAndHold>();
    DrawValueSource* source = DrawSource(hold, 0, kCtBitmap);
    DrawValueSource* format = DrawSource(hold, 2, kCtString);
    source->bitmap = SolidBitmap(3, 2, 0x80FF0000);
    hold->L2R_TriggerId(hold->NewPassId(), 1);
    source->bitmap = SolidBitmap(3, 2, 0xFF0000FF);
    platform::Bitmap* held = hold->R2L_GetBitmap(0, 0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetPixelFormat(), platform::kPixelFormat32bppPArgb);
    EXPECT_EQ(held->GetPixel(0, 0), platform::PremultiplyArgb(0x80FF0000));

    format->stringValue = "none";
    EXPECT_EQ(SaveData(hold), std::vector<uint8_t>{0});

    format->stringValue = "png";
    const std::vector<uint8_t> record = SaveData(hold);
    const std::vector<uint8_t> png = platform::EncodePng(*held);
    ASSERT_EQ(record.size(), 5 + png.size());
    EXPECT_EQ(record[0], 1);
    uint32_t count = 0;
    std::memcpy(&count, &record[1], 4);
    EXPECT_EQ(count, png.size());
    EXPECT_TRUE(std::equal(png.begin(), png.end(), record.begin() + 5));

    auto* reloaded = Add<CInstBitmapSampleAndHold>();
    schematic.Link(format, 0, reloaded, 2);
    LoadData(reloaded, record, kCurrentFileVersion);
    ASSERT_NE(reloaded->R2L_GetBitmap(0, 0), nullptr);
    EXPECT_EQ(reloaded->R2L_GetBitmap(0, 0)->GetPixel(2, 1), 0x80FF0000u);
    EXPECT_EQ(SaveData(reloaded), record);

    source->bitmap.reset();
    hold->L2R_TriggerId(hold->NewPassId(), 1);
    EXPECT_EQ(hold->R2L_GetBitmap(0, 0), nullptr);
    EXPECT_EQ(SaveData(hold), std::vector<uint8_t>{0});
}

TEST_F(BitmapComponents, AnArraySetBeyondItsEndKeepsItsEmptyEntriesWhenReloaded)
{
    auto* array = Add<CInstBitmapArrayFromBitmap>();
    DrawValueSource* bitmap = DrawSource(array, 0, kCtBitmap);
    DrawValueSource* index = DrawSource(array, 1, kCtInt);
    DrawValueSource* format = DrawSource(array, 3, kCtString);
    RecordingInst* watcher = schematic.Add(2, 0);
    schematic.Link(array, 0, watcher, 0);
    schematic.Link(array, 1, watcher, 1);
    bitmap->bitmap = SolidBitmap(2, 2, 0xFF00FF00);
    index->intValue = 3;
    array->L2R_TriggerId(array->NewPassId(), 2);
    CInst::BitmapArray* entries = array->R2L_GetBitmapArray(0, 0);
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ((*entries)[0], nullptr);
    EXPECT_EQ((*entries)[2], nullptr);
    ASSERT_NE((*entries)[3], nullptr);
    EXPECT_EQ(watcher->triggers.size(), 2u);
    EXPECT_NE(watcher->triggers[0].passId, watcher->triggers[1].passId);

    format->stringValue = "png";
    const std::vector<uint8_t> record = SaveData(array);
    EXPECT_EQ(record.size(), 4 + 3 + 1 + 4 + platform::EncodePng(*(*entries)[3]).size());
    auto* reloaded = Add<CInstBitmapArrayFromBitmap>();
    schematic.Link(format, 0, reloaded, 3);
    LoadData(reloaded, record, kCurrentFileVersion);
    CInst::BitmapArray* loaded = reloaded->R2L_GetBitmapArray(0, 0);
    ASSERT_EQ(loaded->size(), 4u);
    EXPECT_EQ((*loaded)[1], nullptr);
    ASSERT_NE((*loaded)[3], nullptr);
    EXPECT_EQ((*loaded)[3]->GetPixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(SaveData(reloaded), record);

    format->stringValue = "none";
    EXPECT_EQ(SaveData(array), (std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(BitmapComponents, ANegativeIndexSetsNothingAndClearEmptiesWithoutTriggers)
{
    auto* array = Add<CInstBitmapArrayFromBitmap>();
    DrawSource(array, 0, kCtBitmap)->bitmap = SolidBitmap(2, 2, 0xFF00FF00);
    DrawValueSource* index = DrawSource(array, 1, kCtInt);
    RecordingInst* watcher = schematic.Add(1, 0);
    schematic.Link(array, 1, watcher, 0);
    index->intValue = -1;
    array->L2R_TriggerId(array->NewPassId(), 2);
    EXPECT_TRUE(array->R2L_GetBitmapArray(0, 0)->empty());
    index->intValue = 1;
    array->L2R_TriggerId(array->NewPassId(), 2);
    EXPECT_EQ(array->R2L_GetBitmapArray(0, 0)->size(), 2u);
    const size_t triggers = watcher->triggers.size();
    array->L2R_TriggerId(array->NewPassId(), 4);
    EXPECT_TRUE(array->R2L_GetBitmapArray(0, 0)->empty());
    EXPECT_EQ(watcher->triggers.size(), triggers);
    EXPECT_EQ(SaveData(array), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A picture that a set replaces, and those a clear removes, are freed after the pass.
TEST_F(BitmapComponents, AnArraysReplacedAndClearedPicturesAreFreedAfterThePass)
{
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope manualGui{clock};
    auto* array = Add<CInstBitmapArrayFromBitmap>();
    DrawValueSource* bitmap = DrawSource(array, 0, kCtBitmap);
    DrawSource(array, 1, kCtInt)->intValue = 0;
    bitmap->bitmap = SolidBitmap(2, 2, 0xFF00FF00);
    {
        platform::GuiPassScope pass;
        array->L2R_TriggerId(array->NewPassId(), 2);
    }
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    for (const int input : {2, 4})
    {
        ScopedSlowStepProbe probe;
        {
            platform::GuiPassScope pass;
            array->L2R_TriggerId(array->NewPassId(), input);
        }
        EXPECT_TRUE(probe.Steps("free").empty()) << input;
        platform::GuiThread::Get().Pump();
        EXPECT_TRUE(probe.RanOutsideTheMutex("free")) << input;
    }
    EXPECT_TRUE(array->R2L_GetBitmapArray(0, 0)->empty());
}

TEST_F(BitmapComponents, AnotherThreadKeepsTheEntriesItWasAnsweredWhileTheOwnerClearsThem)
{
    auto* array = Add<CInstBitmapArrayFromBitmap>();
    DrawValueSource* bitmap = DrawSource(array, 0, kCtBitmap);
    DrawValueSource* index = DrawSource(array, 1, kCtInt);
    bitmap->bitmap = SolidBitmap(3, 2, 0xFF0000FF);
    index->intValue = 1;
    array->L2R_TriggerId(array->NewPassId(), 2);
    // A thread that does not hold the audio mutex (a paint's, a script's) reads the array; the
    // owner replaces the entry and clears the array.
    CInst::BitmapArray* read = nullptr;
    std::thread([&] { read = array->R2L_GetBitmapArray(array->NewPassId(), 0); }).join();
    bitmap->bitmap = SolidBitmap(3, 2, 0xFFFF0000);
    array->L2R_TriggerId(array->NewPassId(), 2);
    array->L2R_TriggerId(array->NewPassId(), 4);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0], nullptr);
    ASSERT_NE((*read)[1], nullptr);
    EXPECT_EQ((*read)[1]->GetPixels(), SolidBitmap(3, 2, 0xFF0000FF)->GetPixels());
}

TEST_F(BitmapComponents, AnArrayFromFilesLoadsEachFileAtItsIndex)
{
    TempFolder temp;
    // The file is read after the pass that asks, and the entry goes in place in the next.
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope manualGui{clock};
    const std::string path = temp / "dot.png";
    WriteFile(path, platform::EncodePng(*SolidBitmap(5, 3, 0xFF123456)));
    auto* array = Add<CInstBitmapArrayFromFile>();
    DrawValueSource* file = DrawSource(array, 0, kCtString);
    DrawSource(array, 1, kCtInt)->intValue = 1;
    RecordingInst* watcher = schematic.Add(1, 0);
    schematic.Link(array, 1, watcher, 0);
    const auto load = [&]
    {
        {
            platform::GuiPassScope pass;
            array->L2R_TriggerId(array->NewPassId(), 2);
        }
        platform::GuiThread::Get().Pump();
        platform::GuiThread::Get().Pump();
    };
    file->stringValue = temp / "missing.png";
    load();
    EXPECT_TRUE(array->R2L_GetBitmapArray(0, 0)->empty());
    EXPECT_EQ(watcher->triggers.size(), 1u);

    file->stringValue = path;
    load();
    CInst::BitmapArray* entries = array->R2L_GetBitmapArray(0, 0);
    ASSERT_EQ(entries->size(), 2u);
    ASSERT_NE((*entries)[1], nullptr);
    EXPECT_EQ((*entries)[1]->GetWidth(), 5);
    EXPECT_EQ((*entries)[1]->GetPixel(4, 2), 0xFF123456u);
}

TEST_F(BitmapComponents, GetAtAnswersACopyOfTheEntryAndNoneOutsideTheArray)
{
    auto* getAt = Add<CInstBitmapArrayGetAt>();
    DrawValueSource* array = DrawSource(getAt, 0, kCtBitmapArray);
    DrawValueSource* index = DrawSource(getAt, 1, kCtInt);
    auto first = SolidBitmap(2, 2, 0xFF00FF00);
    auto third = SolidBitmap(3, 1, 0xFFFF0000);
    CInst::BitmapArray entries{first.get(), nullptr, third.get()};
    array->bitmapArray = &entries;
    RecordingInst* watcher = schematic.Add(2, 0);
    schematic.Link(getAt, 0, watcher, 0);
    schematic.Link(getAt, 1, watcher, 1);

    struct Case
    {
        int32_t index;
        int32_t width; // 0: none
    };
    for (Case c : {Case{0, 2}, Case{2, 3}, Case{1, 0}, Case{-1, 0}, Case{3, 0}})
    {
        index->intValue = c.index;
        getAt->L2R_TriggerId(getAt->NewPassId(), 2);
        platform::Bitmap* result = getAt->R2L_GetBitmap(0, 0);
        EXPECT_EQ(result != nullptr ? result->GetWidth() : 0, c.width) << c.index;
        EXPECT_TRUE(result != first.get() && result != third.get()) << c.index;
    }
    EXPECT_EQ(watcher->triggers.size(), 10u);
    index->intValue = 0;
    getAt->UpdateOutputs();
    ASSERT_NE(getAt->R2L_GetBitmap(0, 0), nullptr);
    array->bitmapArray = nullptr;
    getAt->UpdateOutputs();
    EXPECT_EQ(getAt->R2L_GetBitmap(0, 0), nullptr);
}

// The files are read after the pass that asks, with the audio mutex free, and the entries go
// in place in a later pass; a trigger on the audio thread is handed to the GUI thread first.
TEST_F(BitmapComponents, AnArrayFromFilesReadsOutsideEveryPassAndSetsTheEntriesInALaterOne)
{
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope manualGui{clock};
    TempFolder temp;
    const std::string wide = temp / "wide.png";
    const std::string small = temp / "small.png";
    WriteFile(wide, platform::EncodePng(*SolidBitmap(5, 3, 0xFF123456)));
    WriteFile(small, platform::EncodePng(*SolidBitmap(2, 2, 0xFF654321)));
    auto* array = Add<CInstBitmapArrayFromFile>();
    DrawValueSource* file = DrawSource(array, 0, kCtString);
    DrawValueSource* index = DrawSource(array, 1, kCtInt);
    RecordingInst* watcher = schematic.Add(1, 0);
    schematic.Link(array, 1, watcher, 0);
    const auto entries = [&] { return *array->R2L_GetBitmapArray(0, 0); };
    const auto width = [&](size_t at)
    {
        const CInst::BitmapArray now = entries();
        return at < now.size() && now[at] != nullptr ? now[at]->GetWidth() : 0;
    };
    const auto ask = [&](int32_t at, const std::string& path)
    {
        index->intValue = at;
        file->stringValue = path;
        array->L2R_TriggerId(array->NewPassId(), 2);
    };
    const auto pumpAll = []
    {
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    };

    for (bool onAudioThread : {false, true})
    {
        {
            platform::GuiPassScope pass;
            array->L2R_TriggerId(array->NewPassId(), 4);
        }
        watcher->triggers.clear();
        ScopedSlowStepProbe probe;
        if (onAudioThread)
        {
            std::thread audio(
                [&]
                {
                    platform::AudioThreadScope audioThread;
                    ask(0, wide);
                });
            audio.join();
            EXPECT_TRUE(probe.Steps().empty());
            // The handed-over trigger is delivered in the engine's GUI queue.
            platform::GuiPassScope pass;
            schematic.synth.m_scheduler->RunDueGuiEvents();
        }
        else
        {
            platform::GuiPassScope pass;
            ask(0, wide);
        }
        EXPECT_TRUE(probe.Steps().empty()) << onAudioThread;
        EXPECT_TRUE(entries().empty()) << onAudioThread;
        platform::GuiThread::Get().Pump();
        EXPECT_TRUE(probe.RanOutsideTheMutex("bitmap array file")) << onAudioThread;
        EXPECT_TRUE(entries().empty()) << onAudioThread;
        EXPECT_TRUE(watcher->triggers.empty()) << onAudioThread;
        platform::GuiThread::Get().Pump();
        EXPECT_EQ(width(0), 5) << onAudioThread;
        EXPECT_EQ(watcher->triggers.size(), 1u) << onAudioThread;
    }

    // Loads asked for in one pass, and while one is read, are all read: the newest file of an
    // index is kept, a missing file leaves its entry as it is, each index fires once.
    watcher->triggers.clear();
    {
        platform::GuiPassScope pass;
        ask(3, wide);
        ask(1, small);
        ask(3, small);
        ask(2, temp / "missing.png");
    }
    platform::GuiThread::Get().Pump();
    {
        platform::GuiPassScope pass;
        ask(5, wide);
        ask(4, small);
    }
    pumpAll();
    EXPECT_EQ(entries().size(), 6u);
    for (auto [at, expected] : {std::pair{0, 5}, {1, 2}, {2, 0}, {3, 2}, {4, 2}, {5, 5}})
        EXPECT_EQ(width(size_t(at)), expected) << at;
    EXPECT_EQ(watcher->triggers.size(), 5u);

    // A clear after a load in the same pass ends empty.
    {
        platform::GuiPassScope pass;
        ask(0, small);
        array->L2R_TriggerId(array->NewPassId(), 4);
    }
    pumpAll();
    EXPECT_TRUE(entries().empty());
    // Both asked for on the audio thread: the clear comes after the load there too.
    std::thread audio(
        [&]
        {
            platform::AudioThreadScope audioThread;
            ask(0, small);
            array->L2R_TriggerId(array->NewPassId(), 4);
        });
    audio.join();
    {
        platform::GuiPassScope pass;
        schematic.synth.m_scheduler->RunDueGuiEvents();
    }
    pumpAll();
    EXPECT_TRUE(entries().empty());

    // While the plug-in is being made (its after-load triggers) the file is read at once.
    {
        const CAfterLoadFiring firing(&schematic.synth);
        ask(1, small);
    }
    EXPECT_EQ(width(1), 2);
}

class BitmapFile : public BitmapComponents
{
protected:
    ~BitmapFile() override { platform::GetProcessState().imagesByReference = true; }
    // A trigger in a pass as the GUI thread runs it, holding the GUI lock and the audio mutex.
    static void Trigger(CInst* component, int input)
    {
        platform::GuiPassScope pass;
        component->L2R_TriggerId(component->NewPassId(), input);
    }
    // One pass of the GUI thread and the work it runs after it.
    static void PumpGui() { platform::GuiThread::Get().Pump(); }
    // The file read after the pass, then its picture put in place in the next.
    static void LoadFile()
    {
        PumpGui();
        PumpGui();
    }
    // A component whose file name input names a picture file written there, of one colour.
    CInstBitmapFile* AddWithFile(const std::string& path, int width, int height, uint32_t colour)
    {
        WriteFile(path, platform::EncodePng(*SolidBitmap(width, height, colour)));
        auto* file = Add<CInstBitmapFile>();
        DrawSource(file, 0, kCtString)->stringValue = path;
        return file;
    }

    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope manualGui{clock};
};

TEST_F(BitmapFile, LoadsAFileIntoThePoolAndAnswersItsSize)
{
    TempFolder temp;
    const std::string path = temp / "picture.png";
    WriteFile(path, platform::EncodePng(*SolidBitmap(6, 4, 0xFF102030)));
    auto* file = Add<CInstBitmapFile>();
    DrawValueSource* name = DrawSource(file, 0, kCtString);
    RecordingInst* watcher = Watch(file);
    name->stringValue = temp / "missing.png";
    Trigger(file, 1);
    LoadFile();
    EXPECT_EQ(file->R2L_GetBitmap(0, 0), nullptr);
    EXPECT_TRUE(watcher->triggers.empty());

    name->stringValue = path;
    Trigger(file, 1);
    LoadFile();
    ASSERT_NE(file->R2L_GetBitmap(0, 0), nullptr);
    EXPECT_EQ(file->R2L_GetInt(0, 1), 6);
    EXPECT_EQ(file->R2L_GetInt(0, 2), 4);
    EXPECT_EQ(schematic.synth.m_imagePool.GetCount(), 1);
    EXPECT_EQ(watcher->triggers.size(), 3u);

    Trigger(file, 3);
    EXPECT_EQ(file->R2L_GetBitmap(0, 0), nullptr);
    EXPECT_EQ(file->R2L_GetInt(0, 1), 0);
    EXPECT_EQ(watcher->triggers.size(), 6u);
}

// A clear after a load in the same pass ends empty: the file read after the pass puts nothing
// in place.
TEST_F(BitmapFile, AClearAfterALoadEndsEmptyWhenTheFileIsReadLater)
{
    TempFolder temp;
    const std::string path = temp / "picture.png";
    auto* file = AddWithFile(path, 6, 4, 0xFF102030);
    {
        platform::GuiPassScope pass;
        file->L2R_TriggerId(file->NewPassId(), 1);
        file->L2R_TriggerId(file->NewPassId(), 3);
    }
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    EXPECT_EQ(file->R2L_GetBitmap(0, 0), nullptr);
    EXPECT_EQ(file->GetItem(), nullptr);

    // Both asked for on the audio thread: the clear comes after the load there too.
    std::thread audio(
        [&]
        {
            platform::AudioThreadScope audioThread;
            file->L2R_TriggerId(file->NewPassId(), 1);
            file->L2R_TriggerId(file->NewPassId(), 3);
        });
    audio.join();
    {
        platform::GuiPassScope pass;
        schematic.synth.m_scheduler->RunDueGuiEvents();
    }
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    EXPECT_EQ(file->GetItem(), nullptr);
}

// A new picture is put in place while the GUI thread paints the one before: the pool
// lets the old item go (an exported plug-in deletes it), and the paint still draws its picture.
TEST_F(BitmapFile, APaintKeepsThePictureItDrawsWhenTheComponentLetsItGo)
{
    struct ExportedRunMode
    {
        ExportedRunMode() { SetRunMode(2); }
        ~ExportedRunMode() { SetRunMode(previous); }
        const int previous = GetRunMode();
    } exported;
    TempFolder temp;
    const std::string first = temp / "first.png";
    const std::string second = temp / "second.png";
    WriteFile(first, platform::EncodePng(*SolidBitmap(6, 4, 0xFF102030)));
    WriteFile(second, platform::EncodePng(*SolidBitmap(3, 2, 0xFF302010)));
    auto* file = Add<CInstBitmapFile>();
    DrawValueSource* name = DrawSource(file, 0, kCtString);
    name->stringValue = first;
    Trigger(file, 1);
    LoadFile();
    // A paint that meets one of the engine's threads holding the audio mutex has no copy yet.
    platform::Bitmap* painted = ReadOnceChanged(
        [&]
        {
            std::lock_guard paint(schematic.synth.m_redrawMutex);
            return file->R2L_GetBitmap(file->NewPassId(), 0);
        },
        static_cast<platform::Bitmap*>(nullptr));
    ASSERT_NE(painted, nullptr);
    name->stringValue = second;
    Trigger(file, 1);
    LoadFile();
    ASSERT_EQ(schematic.synth.m_imagePool.GetCount(), 1);
    EXPECT_EQ(painted->GetWidth(), 6);
    EXPECT_EQ(painted->GetPixels(), SolidBitmap(6, 4, 0xFF102030)->GetPixels());
    // The next paint that finds the audio mutex free draws the new picture and lets the old one
    // go.
    std::lock_guard paint(schematic.synth.m_redrawMutex);
    EXPECT_EQ(
        ReadUntilEqual([&] { return file->R2L_GetBitmap(file->NewPassId(), 0)->GetWidth(); }, 3),
        3);
    EXPECT_EQ(ReadUntilEqual([&] { return file->R2L_GetInt(file->NewPassId(), 2); }, 2), 2);
}

// The file is read and decoded after the pass, with the audio mutex free, and the picture goes
// out in a later pass; a trigger on the audio thread is handed to the GUI thread first.
TEST_F(BitmapFile, ThePictureIsReadOutsideEveryPassAndGoesOutInALaterOne)
{
    TempFolder temp;
    const std::string path = temp / "picture.png";
    WriteFile(path, platform::EncodePng(*SolidBitmap(6, 4, 0xFF102030)));
    auto* file = Add<CInstBitmapFile>();
    DrawValueSource* name = DrawSource(file, 0, kCtString);
    RecordingInst* watcher = Watch(file);
    name->stringValue = path;
    for (bool onAudioThread : {false, true})
    {
        ScopedSlowStepProbe probe;
        Trigger(file, 3);
        watcher->triggers.clear();
        if (onAudioThread)
        {
            std::thread audio(
                [&]
                {
                    platform::AudioThreadScope audioThread;
                    file->L2R_TriggerId(file->NewPassId(), 1);
                });
            audio.join();
            EXPECT_TRUE(probe.Steps().empty());
            // The handed-over trigger is delivered in the engine's GUI queue.
            platform::GuiPassScope pass;
            schematic.synth.m_scheduler->RunDueGuiEvents();
        }
        else
            Trigger(file, 1);
        EXPECT_TRUE(probe.Steps().empty()) << onAudioThread;
        EXPECT_EQ(file->R2L_GetBitmap(0, 0), nullptr) << onAudioThread;
        PumpGui();
        EXPECT_TRUE(probe.RanOutsideTheMutex("bitmap file")) << onAudioThread;
        EXPECT_TRUE(watcher->triggers.empty()) << onAudioThread;
        PumpGui();
        ASSERT_NE(file->R2L_GetBitmap(0, 0), nullptr) << onAudioThread;
        EXPECT_EQ(file->R2L_GetInt(0, 1), 6);
        EXPECT_EQ(watcher->triggers.size(), 3u) << onAudioThread;
    }
}

// A picture read after the pass is compared with the pool's pictures there too: the pass that
// puts it in place compares no pixel, and an equal picture is pooled once. Two loads of one
// file asked for in one pass compare again when the first is pooled, and share it.
TEST_F(BitmapFile, ThePictureIsComparedWithThePoolOutsideThePassAndPooledOnce)
{
    TempFolder temp;
    const std::string path = temp / "picture.png";
    WriteFile(path, platform::EncodePng(*SolidBitmap(6, 4, 0xFF102030)));
    auto* first = Add<CInstBitmapFile>();
    auto* second = Add<CInstBitmapFile>();
    auto* third = Add<CInstBitmapFile>();
    for (CInst* file : {first, second, third})
        DrawSource(file, 0, kCtString)->stringValue = path;
    ScopedSlowStepProbe probe;
    {
        platform::GuiPassScope pass;
        first->L2R_TriggerId(first->NewPassId(), 1);
        second->L2R_TriggerId(second->NewPassId(), 1);
    }
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    ASSERT_NE(first->GetItem(), nullptr);
    Trigger(third, 1);
    LoadFile();
    EXPECT_TRUE(probe.RanOutsideTheMutex("picture comparison"));
    EXPECT_GE(probe.Steps("picture comparison").size(), 4u);
    EXPECT_EQ(schematic.synth.m_imagePool.GetCount(), 1);
    EXPECT_EQ(second->GetItem(), first->GetItem());
    EXPECT_EQ(third->GetItem(), first->GetItem());
    EXPECT_EQ(first->GetItem()->m_refCount, 3);
}

// A picture read for a load that must be compared again, while a newer load of the component
// waits already, is dropped for the newer one and freed after the pass.
TEST_F(BitmapFile, AReadPictureThatANewerLoadReplacesIsFreedAfterThePass)
{
    TempFolder temp;
    const std::string path = temp / "picture.png";
    WriteFile(path, platform::EncodePng(*SolidBitmap(6, 4, 0xFF102030)));
    auto* first = Add<CInstBitmapFile>();
    auto* second = Add<CInstBitmapFile>();
    for (CInst* file : {first, second})
        DrawSource(file, 0, kCtString)->stringValue = path;
    {
        platform::GuiPassScope pass;
        first->L2R_TriggerId(first->NewPassId(), 1);
        second->L2R_TriggerId(second->NewPassId(), 1);
    }
    PumpGui();
    Trigger(second, 1);
    ScopedSlowStepProbe probe;
    // The first picture is pooled; the second's was compared without it.
    PumpGui();
    EXPECT_TRUE(probe.RanOutsideTheMutex("free"));
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    EXPECT_EQ(second->GetItem(), first->GetItem());
}

// In an exported plug-in the pool deletes a picture that its last holder lets go: the picture
// is freed after the pass, with the audio mutex free.
TEST_F(BitmapFile, APictureThePoolLetsGoIsFreedAfterThePass)
{
    struct ExportedRunMode
    {
        ExportedRunMode() { SetRunMode(2); }
        ~ExportedRunMode() { SetRunMode(previous); }
        const int previous = GetRunMode();
    } exported;
    TempFolder temp;
    const std::string path = temp / "picture.png";
    auto* file = AddWithFile(path, 6, 4, 0xFF102030);
    Trigger(file, 1);
    LoadFile();
    ASSERT_NE(file->GetItem(), nullptr);
    std::weak_ptr<platform::Bitmap> picture = file->GetItem()->m_display;
    ScopedSlowStepProbe probe;
    Trigger(file, 3);
    EXPECT_EQ(schematic.synth.m_imagePool.GetCount(), 0);
    EXPECT_FALSE(picture.expired());
    PumpGui();
    EXPECT_TRUE(picture.expired());
    EXPECT_TRUE(probe.RanOutsideTheMutex("free"));
}

TEST_F(BitmapFile, PastesTheClipboardsPicture)
{
    platform::EmptyClipboard();
    auto* file = Add<CInstBitmapFile>();
    // The clipboard is the GUI thread's: triggered as the GUI thread triggers it.
    TriggerAsGuiThread(file, 2);
    EXPECT_EQ(file->R2L_GetBitmap(0, 0), nullptr);
    platform::SetClipboardBitmap(*SolidBitmap(7, 2, 0xFF00FFFF));
    TriggerAsGuiThread(file, 2);
    ASSERT_NE(file->R2L_GetBitmap(0, 0), nullptr);
    EXPECT_EQ(file->R2L_GetInt(0, 1), 7);
    platform::EmptyClipboard();
}

TEST_F(BitmapFile, StoresThePoolIndexAndReloadsItByteForByte)
{
    std::unique_ptr<platform::Bitmap> picture = SolidBitmap(4, 4, 0xFFAA5500);
    schematic.synth.m_imagePool.AddBitmap(picture); // index 0, keeps a reference
    std::unique_ptr<platform::Bitmap> second = SolidBitmap(2, 2, 0xFF0055AA);
    CImagePoolItem* item = schematic.synth.m_imagePool.AddBitmap(second); // index 1
    auto* file = Add<CInstBitmapFile>();
    std::vector<uint8_t> record = SaveData(file);
    ASSERT_GE(record.size(), 5u);
    const std::vector<uint8_t> none{1, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(std::equal(none.begin(), none.end(), record.end() - 5));

    std::copy_n(std::vector<uint8_t>{1, 1, 0, 0, 0}.begin(), 5, record.end() - 5);
    LoadData(file, record, kCurrentFileVersion);
    EXPECT_EQ(file->GetItem(), item);
    EXPECT_EQ(item->m_refCount, 2);
    EXPECT_EQ(SaveData(file), record);

    // Detached it keeps only the index; attached again it takes the same item.
    file->Detach();
    EXPECT_EQ(file->GetItem(), nullptr);
    EXPECT_EQ(SaveData(file), record);
    file->Attach();
    EXPECT_EQ(file->GetItem(), item);
}

TEST_F(BitmapFile, StoresThePictureAsPngWhenImagesGoByValueAndReadsOldRecords)
{
    TempFolder temp;
    const std::string path = temp / "picture.png";
    auto* file = AddWithFile(path, 3, 3, 0x80FF8000);
    Trigger(file, 1);
    LoadFile();
    // As while the module library copies or writes a module.
    platform::GetProcessState().imagesByReference = false;
    const std::vector<uint8_t> record = SaveData(file);
    const std::vector<uint8_t> png = platform::EncodePng(*file->GetItem()->m_stored);
    ASSERT_GE(record.size(), 5 + png.size());
    EXPECT_EQ(record[record.size() - png.size() - 5], 0);
    EXPECT_TRUE(std::equal(png.begin(), png.end(), record.end() - std::ptrdiff_t(png.size())));

    auto* reloaded = Add<CInstBitmapFile>();
    LoadData(reloaded, record, kCurrentFileVersion);
    ASSERT_NE(reloaded->GetItem(), nullptr);
    EXPECT_EQ(reloaded->GetItem(), file->GetItem()); // the pool finds the equal picture
    EXPECT_EQ(SaveData(reloaded), record);

    // Before the pool index: a count and the PNG bytes only.
    std::vector<uint8_t> old(4);
    const uint32_t count = uint32_t(png.size());
    std::memcpy(old.data(), &count, 4);
    old.insert(old.end(), png.begin(), png.end());
    auto* older = Add<CInstBitmapFile>();
    LoadData(older, old, CInstBitmapFile::kFirstPoolIndexVersion - 1);
    ASSERT_NE(older->GetItem(), nullptr);
    EXPECT_EQ(older->R2L_GetInt(0, 1), 3);
    EXPECT_EQ(older->R2L_GetBitmap(0, 0)->GetPixel(1, 1), platform::PremultiplyArgb(0x80FF8000));
}

TEST_F(BitmapFile, ItsControlShowsAndAnswersThePicture)
{
    TempFolder temp;
    const std::string path = temp / "picture.png";
    auto* file = AddWithFile(path, 6, 4, 0xFF0000FF);
    Trigger(file, 1);
    LoadFile();
    CEmbeddedModule* item = file->CreatePropertyItem();
    file->CreatePropertyControl();
    CInstCustom* control = item->GetModule();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetLabel(), "bitmapcontrol");
    EXPECT_EQ(item->R2L_GetBitmap(file->NewPassId(), 0), file->R2L_GetBitmap(0, 0));

    CInstModuleGui* panel = nullptr;
    for (CInst* component : control->m_content->m_components)
        if (auto* gui = dynamic_cast<CInstModuleGui*>(component))
            panel = gui;
    ASSERT_NE(panel, nullptr);
    platform::Bitmap shown(96, 64);
    platform::Graphics graphics(&shown);
    panel->L2R_Draw(file->NewPassId(), &graphics, {0, 0}, 8, {0, 0, 96, 64}, 0, 0);
    EXPECT_EQ(shown.GetPixel(5, 3), 0xFF0000FFu);
    EXPECT_EQ(shown.GetPixel(6, 3), 0u);

    // The control's picture comes back as the component's, the same pooled item.
    CImagePoolItem* before = file->GetItem();
    file->OnPropertyValue(file->NewPassId(), 0);
    EXPECT_EQ(file->GetItem(), before);
    EXPECT_EQ(file->R2L_GetInt(0, 1), 6);
}

} // namespace
