// The mip-map builder and the wave-table builder.

#include "MemoryFixture.h"
#include "platform/sys/GuiPass.h"
#include "primitives/system/ComplexFFT.h"
#include "streams/memory/InstCreateWaveTable.h"
#include "streams/memory/InstMemToMipmap.h"
#include "support/AddressSpaceLimit.h"
#include "support/CapturedLog.h"
#include "support/ManualGuiLoop.h"
#include "support/PaintReads.h"
#include "support/SlowStepProbe.h"

#include <cmath>
#include <numbers>
#include <thread>

namespace
{

// The GUI thread runs when the test pumps it: a build larger than a pass makes runs then.
class MipmapTest : protected ManualGuiLoop, public MemoryFixture
{
protected:
    MipmapTest()
        : component(Add<CInstMemToMipmap>()), table(Mem(component, 0)),
          samples(Source(component, 1, kCtInt)), cutoff(Source(component, 2, kCtFloat)),
          perOctave(Source(component, 3, kCtFloat)), order(Source(component, 4, kCtInt)),
          spectrum(Source(component, 5, kCtBoolean)), watcher(Watch(component))
    {
        perOctave->floatValue = 1;
        cutoff->floatValue = 10000;
    }
    CInst::MemArray* Views()
    {
        return ReadAsOwner([this] { return component->R2L_GetMemArray(0, 0); });
    }
    // Triggers a build and runs the GUI thread until what it asked for is in place.
    void Build()
    {
        Trigger(component, 0);
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }
    // A table of waves of n samples, wave w at value (w + 1) * sin(...) + its index.
    void MakeTable(int32_t n, int32_t waves)
    {
        data.assign(size_t(n) * size_t(waves), 0.0f);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = float(std::sin(2 * std::numbers::pi * double(i) / n)) + float(i / size_t(n));
        block = std::make_unique<CMemBlock>(data.data(), uint32_t(data.size() * 4), 1);
        table->block = block.get();
        samples->intValue = n;
    }

    CInstMemToMipmap* component;
    MemSource* table;
    RecordingInst* samples;
    RecordingInst* cutoff;
    RecordingInst* perOctave;
    RecordingInst* order;
    RecordingInst* spectrum;
    RecordingInst* watcher;
    std::vector<float> data;
    std::unique_ptr<CMemBlock> block;
};

} // namespace

TEST_F(MipmapTest, LevelCounts)
{
    struct Case
    {
        int32_t n;
        float perOctave;
        int32_t levels;
    };
    const Case cases[] = {{256, 1, 6}, {512, 1, 8},  {2, 1, 0},
                          {1, 1, 0},   {256, 2, 13}, {64, 0.5f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(CInstMemToMipmap::LevelCount(c.n, c.perOctave), c.levels) << c.n;
}

TEST_F(MipmapTest, ViewsLevelByLevel)
{
    MakeTable(256, 4);
    Trigger(component, 0);
    ASSERT_NE(Views(), nullptr);
    ASSERT_EQ(Views()->size(), 24u);
    // View 5 is wave 1 of level 1.
    const float* level1 = static_cast<const float*>((*Views())[4]->GetData());
    EXPECT_EQ((*Views())[5]->GetData(), level1 + 256);
    EXPECT_EQ((*Views())[5]->GetSize(), 1024u);
    EXPECT_EQ((*Views())[5]->GetChannelLayout(), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>((*Views())[0]->GetData()) % 16, 0u);
    EXPECT_EQ(component->R2L_GetInt(0, 1), 0);
}

TEST_F(MipmapTest, OrderZeroCopiesTheSource)
{
    MakeTable(64, 2);
    order->intValue = 0;
    Trigger(component, 0);
    for (size_t i = 0; i < Views()->size(); ++i)
    {
        size_t index = i % 2;
        EXPECT_EQ(BlockSamples((*Views())[i]),
                  std::vector<float>(data.begin() + ptrdiff_t(index * 64),
                                     data.begin() + ptrdiff_t(index * 64 + 64)));
    }
}

TEST_F(MipmapTest, FilterModeSmoothsMoreAtHigherLevels)
{
    MakeTable(64, 1);
    order->intValue = 2;
    cutoff->floatValue = 2000;
    Trigger(component, 0);
    ASSERT_EQ(Views()->size(), 4u);
    // The peak of the sine drops from level to level.
    float previous = 2;
    for (CMemBlock* view : *Views())
    {
        std::vector<float> values = BlockSamples(view);
        float peak = *std::max_element(values.begin(), values.end());
        EXPECT_LT(peak, previous);
        previous = peak;
    }
}

TEST_F(MipmapTest, SpectrumModeClearsTheUpperBins)
{
    // A constant plus a harmonic above the cut of level 0 (bins 65 to 126 of 256).
    data.assign(256, 0.0f);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = 0.5f + float(std::cos(2 * std::numbers::pi * 100.0 * double(i) / 256));
    block = std::make_unique<CMemBlock>(data.data(), 1024, 1);
    table->block = block.get();
    samples->intValue = 256;
    spectrum->boolValue = true;
    Trigger(component, 0);
    ASSERT_EQ(Views()->size(), 6u);
    std::vector<float> level0 = BlockSamples((*Views())[0]);
    std::vector<double> real(level0.begin(), level0.end()), imaginary(256, 0.0);
    ComplexFFT(1, 256, real.data(), imaginary.data());
    EXPECT_NEAR(real[0], 0.5, 1e-5);
    // Only entries 65 to 126 are cleared; the mirror bin 156 stays, so the real part that is
    // kept holds half of the harmonic, split over both bins.
    EXPECT_NEAR(real[100], 0.25, 1e-5);
    EXPECT_NEAR(real[156], 0.25, 1e-5);
    // A constant stays constant at every level.
    data.assign(256, 0.25f);
    Trigger(component, 0);
    for (CMemBlock* view : *Views())
        for (float value : BlockSamples(view))
            EXPECT_NEAR(value, 0.25f, 1e-5f);
}

TEST_F(MipmapTest, ADeletedSourceEmptiesWithoutATrigger)
{
    MakeTable(256, 1);
    Trigger(component, 0);
    MemProbe probe(schematic.root);
    probe.Hold((*Views())[0]);
    probe.Name((*Views())[0]);
    watcher->triggers.clear();
    block.reset();
    table->block = nullptr;
    EXPECT_EQ(Views(), nullptr);
    EXPECT_EQ(probe.log, (std::vector<std::string>{"deleted B1"}));
    EXPECT_TRUE(watcher->triggers.empty());
    Trigger(component, 0);
    EXPECT_EQ(Views(), nullptr);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
}

TEST_F(MipmapTest, NoLevelsStillTrigger)
{
    MakeTable(2, 4);
    Trigger(component, 0);
    EXPECT_EQ(Views(), nullptr);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
    // Too many levels for memory: no views, no buffer.
    MakeTable(256, 1);
    perOctave->floatValue = 1e30f;
    Trigger(component, 0);
    EXPECT_EQ(Views(), nullptr);
}

// Past either bound no levels are made, as no source does, and the log says why: 600 levels
// per octave over a table of 1 MiB would copy it into more than 1 GiB; waves of 4 samples at
// 256 levels per octave stay within the samples' bound but would make 2^24 views, gigabytes of
// block records.
TEST_F(MipmapTest, LevelsPastTheSamplesOrTheViewsBoundMakeNone)
{
    // The child starts afresh: a fork could inherit the audio mutex held by an engine's thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        int32_t n;
        int32_t waves;
        float refused;
        float made;
    };
    for (const Case& c : {Case{1024, 256, 600, 1}, Case{4, 65536, 256, 2}})
    {
        MakeTable(c.n, c.waves);
        perOctave->floatValue = c.refused;
        EXPECT_EXIT(
            {
                LimitAddressSpaceGrowth(size_t(512) << 20);
                CapturedLog log;
                Trigger(component, 0);
                std::_Exit(Views() == nullptr && log.Count("Mip-map") == 1 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << c.n;
        perOctave->floatValue = c.made;
        Build();
        ASSERT_NE(Views(), nullptr);
        EXPECT_EQ(Views()->size(),
                  size_t(CInstMemToMipmap::LevelCount(c.n, c.made)) * size_t(c.waves));
    }
}

// Levels of more samples than a pass makes are made after the pass, with the audio mutex free,
// and go in place in a later pass, which triggers the output with a fresh pass id; until then
// the views made before stay. A small build still goes out at once.
TEST_F(MipmapTest, ALargeBuildIsMadeOutsideEveryPassAndGoesOutInALaterOne)
{
    MakeTable(256, 1);
    Trigger(component, 0);
    ASSERT_EQ(Views()->size(), 6u);
    ASSERT_EQ(watcher->triggers.size(), 1u);
    // The first table stays, so that its views do.
    const std::unique_ptr<CMemBlock> first = std::move(block);
    MakeTable(1024, 256);
    ASSERT_GT(uint64_t(CInstMemToMipmap::LevelCount(1024, 1)) * 1024 * 256,
              CInstMemToMipmap::kSamplesInPass);
    ScopedSlowStepProbe probe;
    {
        platform::GuiPassScope pass;
        component->L2R_TriggerId(component->NewPassId(), 0);
    }
    EXPECT_EQ(watcher->triggers.size(), 1u);
    EXPECT_EQ(Views()->size(), 6u);
    EXPECT_TRUE(probe.Steps().empty());
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("mip-map"));
    platform::GuiThread::Get().Pump();
    ASSERT_EQ(watcher->triggers.size(), 2u);
    ASSERT_NE(Views(), nullptr);
    EXPECT_EQ(Views()->size(), size_t(CInstMemToMipmap::LevelCount(1024, 1)) * 256u);
    // Wave 3 of level 0, with order 0 a copy of the table.
    const std::vector<float> wave = BlockSamples((*Views())[3]);
    EXPECT_EQ(wave, std::vector<float>(data.begin() + 3 * 1024, data.begin() + 4 * 1024));

    MakeTable(256, 1);
    Trigger(component, 0);
    EXPECT_EQ(watcher->triggers.size(), 3u);
    EXPECT_EQ(Views()->size(), 6u);
}

// The pass that asks for a large build copies nothing of the table: the work after it reads
// the table as it is then, a piece at a time under the audio mutex, into the levels' buffer.
TEST_F(MipmapTest, ALargeBuildReadsTheTableOutsideThePass)
{
    MakeTable(1024, 256);
    {
        platform::GuiPassScope pass;
        component->L2R_TriggerId(component->NewPassId(), 0);
    }
    std::fill(data.begin() + 3 * 1024, data.begin() + 4 * 1024, 0.5f);
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    ASSERT_NE(Views(), nullptr);
    EXPECT_EQ(BlockSamples((*Views())[3]), std::vector<float>(1024, 0.5f))
        << "wave 3 of level 0 (order 0 copies) as the table was after the pass";
    const size_t last = size_t(CInstMemToMipmap::LevelCount(1024, 1) - 1) * 256;
    EXPECT_EQ(BlockSamples((*Views())[last + 4]),
              std::vector<float>(data.begin() + 4 * 1024, data.begin() + 5 * 1024))
        << "the last level, where the table was copied, with order 0 the table itself";
}

// A source deleted while its levels are made outside the pass empties the array, and the
// levels made of it do not go in place after.
TEST_F(MipmapTest, LevelsOfASourceDeletedMeanwhileDoNotGoInPlace)
{
    MakeTable(1024, 256);
    {
        platform::GuiPassScope pass;
        component->L2R_TriggerId(component->NewPassId(), 0);
    }
    table->block = nullptr;
    block.reset();
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    EXPECT_EQ(Views(), nullptr);
    EXPECT_TRUE(watcher->triggers.empty());
}

TEST_F(MipmapTest, TextListsTheViews)
{
    MakeTable(256, 1);
    perOctave->floatValue = 0.34f; // 2 levels
    Trigger(component, 0);
    EXPECT_EQ(component->R2L_GetString(0, 0), "n waves=2\r\nindex\tsize in bytes\r\n"
                                              "0\t\t1024\t\r\n1\t\t1024\t\r\n");
}

TEST_F(MipmapTest, AnotherThreadKeepsTheViewsItWasAnsweredWhileTheOwnerBuildsAgain)
{
    MakeTable(64, 2);
    order->intValue = 0;
    Trigger(component, 0);
    // A thread that does not hold the audio mutex reads the views; the owner builds from another
    // table, freeing the levels it answered before.
    CInst::MemArray* views = nullptr;
    std::thread([&] { views = component->R2L_GetMemArray(component->NewPassId(), 0); }).join();
    const std::vector<float> before(data.begin() + 64, data.begin() + 128);
    MakeTable(64, 1);
    Trigger(component, 0);
    ASSERT_NE(views, nullptr);
    ASSERT_EQ(views->size(), size_t(CInstMemToMipmap::LevelCount(64, 1)) * 2u);
    EXPECT_EQ(BlockSamples((*views)[1]), before);
}

TEST_F(MipmapTest, APaintKeepsItsCopyOfTheTextWhileTheAudioMutexIsBusy)
{
    MakeTable(256, 1);
    Trigger(component, 0);
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth, {[this] { return component->R2L_GetString(component->NewPassId(), 0); },
                          [this]
                          {
                              MakeTable(256, 2);
                              Trigger(component, 0);
                          }});
}

namespace
{

class WaveTableTest : public MemoryFixture
{
protected:
    WaveTableTest()
        : component(Add<CInstCreateWaveTable>()), cycle(Source(component, 0, kCtFloatArray)),
          keepDc(Source(component, 1, kCtBoolean)), harmonics(Source(component, 2, kCtIntArray)),
          probe(Probe(component))
    {
    }
    CMemBlock* Table()
    {
        return ReadAsOwner([&] { return component->R2L_GetMem(0, 0); });
    }
    std::vector<float> Wave(size_t j, size_t n)
    {
        std::vector<float> all = BlockSamples(Table());
        return std::vector<float>(all.begin() + ptrdiff_t(j * n),
                                  all.begin() + ptrdiff_t(j * n + n));
    }
    static void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-5f) << i;
    }
    static std::vector<float> Sine(size_t n, double harmonic = 1, double amplitude = 1)
    {
        std::vector<float> values(n);
        for (size_t i = 0; i < n; ++i)
            values[i] = float(amplitude *
                              std::sin(2 * std::numbers::pi * harmonic * double(i) / double(n)));
        return values;
    }

    CInstCreateWaveTable* component;
    RecordingInst* cycle;
    RecordingInst* keepDc;
    RecordingInst* harmonics;
    MemProbe* probe;
};

} // namespace

TEST_F(WaveTableTest, WithoutAListHalfTheLengthInWaves)
{
    cycle->floatArray = std::vector<float>(1000, 1.0f);
    Trigger(component, 3);
    ASSERT_NE(Table(), nullptr);
    EXPECT_EQ(Table()->GetSize(), 256u * 512u * 4u);
    EXPECT_EQ(Table()->GetChannelLayout(), 1);
    ExpectNear(Wave(0, 512), std::vector<float>(512, 0.0f));
    keepDc->boolValue = true;
    Trigger(component, 3);
    ExpectNear(Wave(0, 512), std::vector<float>(512, 1.0f));
}

TEST_F(WaveTableTest, TheListPicksTheHarmonics)
{
    std::vector<float> sine = Sine(8);
    std::vector<float> mixed = Sine(8);
    std::vector<float> third = Sine(8, 3, 0.5);
    for (size_t i = 0; i < 8; ++i)
        mixed[i] += third[i];
    struct Case
    {
        std::vector<float> cycle;
        CInst::IntArray list;
        std::vector<std::vector<float>> waves;
    };
    const Case cases[] = {
        {sine, {0, 1, 4}, {std::vector<float>(8, 0.0f), sine, sine}},
        {mixed, {1, 2, 3}, {sine, sine, mixed}},
        {mixed, {-5, 1000}, {std::vector<float>(8, 0.0f), mixed}},
    };
    for (const Case& c : cases)
    {
        cycle->floatArray = c.cycle;
        harmonics->intArray = c.list;
        Trigger(component, 3);
        ASSERT_EQ(Table()->GetSize(), c.waves.size() * 8 * 4);
        for (size_t j = 0; j < c.waves.size(); ++j)
            ExpectNear(Wave(j, 8), c.waves[j]);
    }
}

TEST_F(WaveTableTest, ASquaresFirstHarmonic)
{
    cycle->floatArray = {1, 1, 1, 1, -1, -1, -1, -1};
    harmonics->intArray = {1};
    Trigger(component, 3);
    std::vector<float> wave = Wave(0, 8);
    // The first harmonic of the square: a sine of amplitude 4 / (8 sin(pi / 8)) shifted by pi / 8.
    double amplitude = 0.5 / std::sin(std::numbers::pi / 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(wave[i], amplitude * std::sin(2 * std::numbers::pi * (double(i) + 0.5) / 8),
                    1e-5);
}

TEST_F(WaveTableTest, SameSizeReusesTheBlock)
{
    cycle->floatArray = Sine(8);
    harmonics->intArray = {0, 1};
    Trigger(component, 3);
    CMemBlock* first = Table();
    harmonics->intArray = {1, 1};
    Trigger(component, 3);
    EXPECT_EQ(Table(), first);
    harmonics->intArray = {1, 1, 1};
    Trigger(component, 3);
    EXPECT_NE(Table(), nullptr);
    EXPECT_EQ(probe->log,
              (std::vector<std::string>{"trigger B1", "trigger B1", "trigger B2", "deleted B1"}));
    cycle->floatArray = {1};
    Trigger(component, 3);
    EXPECT_EQ(Table(), nullptr);
    EXPECT_EQ(probe->log.back(), "deleted B2");
}
