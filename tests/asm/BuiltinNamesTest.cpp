#include "asm/BuiltinNames.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

TEST(BuiltinNames, PolyOffsetsOfTheSevenOffsetNames)
{
    struct Case
    {
        const char* name;
        int32_t offset;
    } cases[] = {
        {"_CHANNEL_GATE_OFFSET", 4112},
        {"_CHANNEL_TRIGGER_OFFSET", 4128},
        {"_SAMPLE_POS_OFFSET", 4144},
        {"_FRAME_POS_OFFSET", 4160},
        {"_CHANNEL_MASK_OFFSET", 4176},
        {"_CHANNEL_GLOBAL_ID_OFFSET", 4192},
        {"_IS_POLY_PROCESS", 4240},
        {"_PI", -1},
        {"_is_poly_process", -1},
        {"", -1},
        {"sine", -1},
        {"_IS_POLY_PROCESS ", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPolyOffset(c.name), c.offset) << c.name;
}

TEST(BuiltinNames, ListHoldsTwentyFiveNamesInOrder)
{
    ASSERT_EQ(BuiltinNames.size(), 25u);
    EXPECT_STREQ(BuiltinNames[0].name, "_CHANNEL_GATE_OFFSET");
    EXPECT_STREQ(BuiltinNames[6].name, "_IS_POLY_PROCESS");
    EXPECT_STREQ(BuiltinNames[7].name, "_PI");
    EXPECT_STREQ(BuiltinNames[24].name, "_DMONE");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(BuiltinNames[i].kind, kBuiltinOffset);
    // Constants alternate float and double from "_PI" on.
    for (int i = 7; i < 25; ++i)
        EXPECT_EQ(BuiltinNames[i].kind, (i - 7) % 2 == 0 ? kBuiltinFloat : kBuiltinDouble)
            << BuiltinNames[i].name;
}

TEST(BuiltinNames, ConstantValues)
{
    struct FloatCase
    {
        const char* name;
        uint32_t bits;
    } floats[] = {
        {"_PI", 0x40490FDB},
        {"_E", 0x402DF854},
        {"_SQRT2", 0x3FB504F3},
        {"_ABS", 0x7FFFFFFF},
        {"_SIGN", 0x80000000},
        {"_DENORM", 0x219392EF},
        {"_ZERO", 0},
        {"_ONE", std::bit_cast<uint32_t>(1.0f)},
        {"_MONE", std::bit_cast<uint32_t>(-1.0f)},
    };
    for (const FloatCase& c : floats)
    {
        const BuiltinName* entry = FindBuiltinName(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->kind, kBuiltinFloat);
        EXPECT_EQ(entry->value, c.bits) << c.name;
    }
    struct DoubleCase
    {
        const char* name;
        uint64_t bits;
    } doubles[] = {
        {"_DPI", std::bit_cast<uint64_t>(3.141592653589793)},
        {"_DE", std::bit_cast<uint64_t>(2.718281828459045)},
        {"_DSQRT2", std::bit_cast<uint64_t>(1.4142135623730951)},
        {"_DABS", 0x7FFFFFFFFFFFFFFFull},
        {"_DSIGN", 0x8000000000000000ull},
        {"_DDENORM", std::bit_cast<uint64_t>(1e-200)},
        {"_DZERO", 0},
        {"_DONE", std::bit_cast<uint64_t>(1.0)},
        {"_DMONE", std::bit_cast<uint64_t>(-1.0)},
    };
    for (const DoubleCase& c : doubles)
    {
        const BuiltinName* entry = FindBuiltinName(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->kind, kBuiltinDouble);
        EXPECT_EQ(entry->value, c.bits) << c.name;
    }
    EXPECT_EQ(FindBuiltinName("_pi"), nullptr);
}

TEST(BuiltinNames, WaveTableNamesInOrder)
{
    const char* expected[] = {"sine",     "dsine",     "cosine",   "dcosine",
                              "sawtooth", "dsawtooth", "triangle", "dtriangle"};
    ASSERT_EQ(WaveTableNames.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_STREQ(WaveTableNames[i], expected[i]);
}
