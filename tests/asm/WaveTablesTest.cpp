/*
 * Checks the sine tables and the band-limited sawtooth and triangle sets by value, through the
 * pointers that GetWaveTable returns, and then the disk cache and the background filling of the
 * sets. The tables, the run mode and the cache switch belong to the process, so the fixture resets
 * them around each test. A test that needs the cache or the editing mode switches it on before its
 * first GetWaveTable call. Where a test needs a process without tables, or one that ends early, it
 * runs the code in a child process and judges it by exit code and by the file left behind.
 */
#include "asm/WaveTables.h"

#include "AsmTestSupport.h"
#include "platform/ProcessState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{

// Each test starts without tables, in the plug-in's run mode, with the cache switched off
// and an empty application-data folder.
class WaveTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreeWaveTables();
        SetRunMode(2);
        platform::GetProcessState().waveTableCacheOff = true;
        for (const auto& entry : std::filesystem::directory_iterator(TestDataFolder()))
            std::filesystem::remove_all(entry.path());
    }
    // The state outlives the fixture object, so it is put back here too; otherwise a test
    // elsewhere in the program could inherit the cache switch or run mode 0.
    void TearDown() override
    {
        FreeWaveTables();
        SetRunMode(2);
        platform::GetProcessState().waveTableCacheOff = true;
    }

    // A set is one flat array with its tables end to end. With 2048 values to a table, table 700
    // starts at value 1433600.
    static const float* Table(const float* set, int k) { return set + k * kWaveTableLength; }
    static const double* Table(const double* set, int k) { return set + k * kWaveTableLength; }

    // Takes the largest magnitude over the whole set, not per table. Single tables may peak below
    // 1, as table 1 of the sawtooth shows.
    template <typename T> static T PeakOfSet(const T* set)
    {
        T peak = 0;
        for (int i = 0; i < kWaveSetLength; ++i)
            peak = std::max(peak, std::abs(set[i]));
        return peak;
    }

    // A file that can't be opened gives an empty vector, so callers assert the size before they
    // compare the bytes.
    static std::vector<char> ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(file), {});
    }
};

} // namespace

// One period has 65536 steps: a quarter is index 16384 (value 1), three quarters is 49152 (value
// -1). Index 16384 + 65536 lies in the second period and must repeat the first.
TEST_F(WaveTables, SineTablesHoldTwoPeriods)
{
    const auto* sine = static_cast<const float*>(GetWaveTable("sine"));
    const auto* dsine = static_cast<const double*>(GetWaveTable("dsine"));
    ASSERT_NE(sine, nullptr);
    ASSERT_NE(dsine, nullptr);
    EXPECT_EQ(sine[0], 0.0f);
    EXPECT_EQ(sine[16384], 1.0f);
    EXPECT_EQ(dsine[16384], 1.0);
    EXPECT_EQ(sine[16384 + 65536], 1.0f);
    EXPECT_EQ(dsine[49152], -1.0);
    EXPECT_EQ(sine[1000], static_cast<float>(std::sin(1000 * (2.0 * M_PI / 65536))));
    EXPECT_DOUBLE_EQ(dsine[kSineTableLength - 1],
                     std::sin((kSineTableLength - 1) * 9.587379924285257e-05));
}

TEST_F(WaveTables, FloatSineTableHoldsTheRoundedSineOfEveryStep)
{
    const auto* sine = static_cast<const float*>(GetWaveTable("sine"));
    ASSERT_NE(sine, nullptr);
    const double step = 2.0 * M_PI / 65536;
    int32_t differing = 0;
    // The counter goes up for each differing value, but only the first five are reported, so a
    // broken table doesn't flood the log and the final count stays exact.
    for (int i = 0; i < kSineTableLength; ++i)
        if (sine[i] != static_cast<float>(std::sin(i * step)) && differing++ < 5)
            ADD_FAILURE() << "index " << i;
    EXPECT_EQ(differing, 0);
}

TEST_F(WaveTables, CosineIsAQuarterPeriodIntoTheSineTable)
{
    auto sine = reinterpret_cast<uintptr_t>(GetWaveTable("sine"));
    auto dsine = reinterpret_cast<uintptr_t>(GetWaveTable("dsine"));
    // The offsets are in bytes: 16384 floats of 4 bytes are 65536, and 16384 doubles of 8 bytes
    // are 131072. The cosine therefore shares the sine's memory.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetWaveTable("cosine")), sine + 65536);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetWaveTable("dcosine")), dsine + 131072);
    EXPECT_EQ(static_cast<const float*>(GetWaveTable("cosine"))[0], 1.0f);
}

// The match is exact: a capital letter, a trailing space or the short form "saw" gives null.
TEST_F(WaveTables, OtherNamesHaveNoTable)
{
    for (const char* name : {"", "Sine", "saw", "square", "sine ", "_PI"})
        EXPECT_EQ(GetWaveTable(name), nullptr) << name;
}

// Numbers outside 1 to 3, negative ones included, give the empty name, for which GetWaveTable
// returns null.
TEST_F(WaveTables, NamesByNumber)
{
    struct Case
    {
        int number;
        const char* name;
    } cases[] = {{0, ""}, {1, "sine"}, {2, "sawtooth"}, {3, "triangle"},
                 {4, ""}, {49, ""},    {-1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(WaveTableNameByNumber(c.number), c.name) << c.number;
}

TEST_F(WaveTables, SawtoothSetIsBandLimitedAndNormalised)
{
    const auto* set = static_cast<const float*>(GetWaveTable("sawtooth"));
    ASSERT_NE(set, nullptr);
    // Asking again must hand out the same memory, not a second set.
    EXPECT_EQ(GetWaveTable("sawtooth"), set);
    for (int n = 0; n < kWaveTableLength; ++n)
        ASSERT_EQ(Table(set, 0)[n], 0.0f);
    // Table 1 is one sine cycle scaled by 1 / M.
    const float scale = Table(set, 1)[512];
    EXPECT_GT(scale, 0.0f);
    for (int n = 0; n < kWaveTableLength; n += 64)
        EXPECT_NEAR(Table(set, 1)[n], scale * std::sin(2 * M_PI * n / 2048), 1e-6) << n;
    EXPECT_NEAR(PeakOfSet(set), 1.0f, 1e-6);
    // Table 2 adds the second harmonic at half amplitude.
    EXPECT_NEAR(Table(set, 2)[256] - Table(set, 1)[256], scale * 0.5f, 1e-6);

    const auto* dset = static_cast<const double*>(GetWaveTable("dsawtooth"));
    EXPECT_NEAR(PeakOfSet(dset), 1.0, 1e-12);
    for (int n = 0; n < kWaveTableLength; n += 97)
        EXPECT_NEAR(Table(dset, 700)[n], Table(set, 700)[n], 1e-4) << n;
}

// Even harmonics are absent, so table 2k repeats table 2k - 1: table 2 equals table 1, and table
// 1022 equals table 1021.
TEST_F(WaveTables, TriangleSetHoldsTheOddHarmonics)
{
    const auto* set = static_cast<const float*>(GetWaveTable("triangle"));
    ASSERT_NE(set, nullptr);
    for (int k = 1; k <= 511; ++k)
        ASSERT_TRUE(std::equal(Table(set, 2 * k), Table(set, 2 * k) + kWaveTableLength,
                               Table(set, 2 * k - 1)))
            << k;
    EXPECT_NEAR(PeakOfSet(set), 1.0f, 1e-6);
    const float scale = Table(set, 1)[512];
    // The third harmonic comes in with -1/9, the fifth with +1/25.
    EXPECT_NEAR(Table(set, 3)[100] - Table(set, 2)[100],
                -scale / 9 * std::sin(2 * M_PI * 3 * 100 / 2048), 1e-6);
    EXPECT_NEAR(Table(set, 5)[100] - Table(set, 4)[100],
                scale / 25 * std::sin(2 * M_PI * 5 * 100 / 2048), 1e-6);
    // Table 1023 adds the harmonic 1023 (a negative one) to table 1022.
    EXPECT_NEAR(Table(set, 1023)[1] - Table(set, 1022)[1],
                -scale / (1023.0 * 1023.0) * std::sin(2 * M_PI * 1023 / 2048), 1e-8);
    EXPECT_FALSE(
        std::equal(Table(set, 1023), Table(set, 1023) + kWaveTableLength, Table(set, 1022)));

    const auto* dset = static_cast<const double*>(GetWaveTable("dtriangle"));
    EXPECT_NEAR(PeakOfSet(dset), 1.0, 1e-12);
    EXPECT_NEAR(Table(dset, 1)[512], scale, 1e-6);
}

// The first argument picks double over float, the second triangle over sawtooth.
TEST_F(WaveTables, CacheFileNames)
{
    const std::string folder = TestDataFolder();
    EXPECT_EQ(GetWaveTableCachePath(false, false), folder + "/vq_1024x2048_f_saw.dat");
    EXPECT_EQ(GetWaveTableCachePath(true, false), folder + "/vq_1024x2048_d_saw.dat");
    EXPECT_EQ(GetWaveTableCachePath(false, true), folder + "/vq_1024x2048_f_tri.dat");
    EXPECT_EQ(GetWaveTableCachePath(true, true), folder + "/vq_1024x2048_d_tri.dat");
}

TEST_F(WaveTables, CacheFileIsWrittenAndReadBySecondProcess)
{
    platform::GetProcessState().waveTableCacheOff = false;
    const std::string path = TestDataFolder() + "/vq_1024x2048_f_saw.dat";
    const auto* set = static_cast<const float*>(GetWaveTable("sawtooth"));
    // 1024 tables of 2048 floats of 4 bytes make 8388608 bytes, with no room for a header.
    ASSERT_EQ(std::filesystem::file_size(path), 8388608u);
    std::vector<char> bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 8388608u);
    EXPECT_EQ(std::memcmp(bytes.data(), set, bytes.size()), 0);

    // Mark one value in the file: a process that reads the file sees the mark, one that
    // computes the set does not.
    const int marked = 5 * kWaveTableLength + 7;
    // 123.5 is exact as a float and lies far outside the normalised range of -1 to 1, so no
    // computed set can hold it.
    const float mark = 123.5f;
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(marked * sizeof(float));
        file.write(reinterpret_cast<const char*>(&mark), sizeof mark);
    }
    // The child starts as a copy of this process. Without this call it would find the tables
    // already in memory and never open the file. The pointer in set must not be used from here on.
    FreeWaveTables();
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            const auto* fresh = static_cast<const float*>(GetWaveTable("sawtooth"));
            std::exit(fresh[marked] == mark ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WaveTables, ShortOrUnreadableCacheFilesAreComputedAgain)
{
    platform::GetProcessState().waveTableCacheOff = false;
    // A short float triangle file is replaced by a full one.
    const std::string triangle = TestDataFolder() + "/vq_1024x2048_f_tri.dat";
    {
        std::ofstream file(triangle, std::ios::binary);
        // Four bytes of 0x7f read as a float near 3.4e38, so the peak check below would notice if
        // they were taken over.
        file << std::string(100, '\x7f');
    }
    const auto* set = static_cast<const float*>(GetWaveTable("triangle"));
    EXPECT_GT(Table(set, 1)[512], 0.5f);
    EXPECT_NEAR(PeakOfSet(set), 1.0f, 1e-6);
    EXPECT_EQ(std::filesystem::file_size(triangle), 8388608u);

    // A folder in place of the double sawtooth file: the set is computed, nothing written.
    const std::string sawtooth = TestDataFolder() + "/vq_1024x2048_d_saw.dat";
    std::filesystem::create_directory(sawtooth);
    const auto* dset = static_cast<const double*>(GetWaveTable("dsawtooth"));
    EXPECT_NEAR(PeakOfSet(dset), 1.0, 1e-12);
    EXPECT_TRUE(std::filesystem::is_directory(sawtooth));
}

TEST_F(WaveTables, NoFileIsReadOrWrittenWhileTheCacheIsOff)
{
    const std::string path = TestDataFolder() + "/vq_1024x2048_f_saw.dat";
    {
        std::ofstream file(path, std::ios::binary);
        // The file has the full size, so its length gives no ground to reject it; only the switch
        // keeps it from being used.
        file << std::string(8388608, '\0');
    }
    const auto* set = static_cast<const float*>(GetWaveTable("sawtooth"));
    EXPECT_GT(Table(set, 1)[512], 0.5f); // computed, not the zeros of the file
    GetWaveTable("dtriangle");
    EXPECT_FALSE(std::filesystem::exists(TestDataFolder() + "/vq_1024x2048_d_tri.dat"));
}

TEST_F(WaveTables, EditingEnvironmentFillsSetsInTheBackground)
{
    SetRunMode(0);
    const auto* set = static_cast<const float*>(GetWaveTable("triangle"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(GetWaveTable("triangle"), set);
    // The pointer comes back before the values are ready, so nothing may be read through it until
    // this call returns.
    WaitForWaveTables();
    EXPECT_NEAR(PeakOfSet(set), 1.0f, 1e-6);
    EXPECT_GT(Table(set, 1)[512], 0.5f);
}

// A program that ends while a set is still being filled in the background waits for the
// worker: the set's cache file is written whole, and no worker outlives the exit.
TEST_F(WaveTables, AProgramThatEndsAtOnceWaitsForTheSetsBeingFilled)
{
    platform::GetProcessState().waveTableCacheOff = false;
    const std::string path = TestDataFolder() + "/vq_1024x2048_d_saw.dat";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            SetRunMode(0);
            GetWaveTable("dsawtooth");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::vector<char> bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), sizeof(double) * kWaveSetLength);
    // With the cache off this process computes its own set, so the comparison isn't the file
    // against itself.
    platform::GetProcessState().waveTableCacheOff = true;
    EXPECT_EQ(std::memcmp(bytes.data(), GetWaveTable("dsawtooth"), bytes.size()), 0);
}
