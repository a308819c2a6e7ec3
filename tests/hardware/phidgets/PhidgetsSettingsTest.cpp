// The roundings and limits of values the Phidgets components hand to the library.
#include "hardware/phidgets/PhidgetsSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

namespace
{

using IntCases = std::initializer_list<std::pair<int32_t, int32_t>>;

// Takes a plain function pointer, so it serves the rules that map int32_t to int32_t; those on
// int64_t, double or text have their own checks below. A mismatch doesn't end the loop, and as all
// the rows report the same source line, the name and value in the message tell them apart.
void ExpectEach(int32_t (*rule)(int32_t), IntCases cases, const char* name)
{
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(rule(value), expected) << name << " of " << value;
}

TEST(PhidgetsSettings, DataRatesRoundToMultiplesOfEight)
{
    // Ties round up: 12 lies midway between 8 and 16 and gives 16, while 11 gives 8. The result
    // stays within 8 to 1000.
    ExpectEach(RoundBridgeDataRate,
               {{1, 8},
                {13, 16},
                {12, 16},
                {11, 8},
                {996, 1000},
                {5000, 1000},
                {-20, 8},
                {0, 8},
                {8, 8},
                {1000, 1000},
                {INT_MAX, 1000},
                {INT_MIN, 8}},
               "bridge rate");
    // The lower limit is 8 here too, but 1000 is no ceiling: 1004, a tie, goes up to 1008. INT_MAX
    // must go down to 2147483640, because the next multiple, 2147483648, doesn't fit an int32_t.
    ExpectEach(RoundSpatialDataRate,
               {{3, 8},
                {20, 24},
                {2000, 2000},
                {-5, 8},
                {4, 8},
                {1000, 1000},
                {1004, 1008},
                {INT_MAX, 2147483640}},
               "spatial rate");
}

TEST(PhidgetsSettings, BridgeGainsTakeTheNearestStepAndTheLargerOnATie)
{
    // 12, 24, 48 and 96 are the ties and take the higher code. Gains 1 and 8 meet at 4.5, so 4 and
    // 5 fall on either side.
    ExpectEach(BridgeGainCode,
               {{-7, 1},
                {1, 1},
                {4, 1},
                {5, 2},
                {8, 2},
                {12, 3},
                {24, 4},
                {48, 5},
                {90, 5},
                {96, 6},
                {100, 6},
                {128, 6},
                {INT_MAX, 6}},
               "gain");
}

TEST(PhidgetsSettings, FilterCodes)
{
    // The code is the value plus one, held within 1 to 3. INT_MAX requires limiting before the
    // addition, which would otherwise overflow.
    ExpectEach(FrequencyCounterFilterCode, {{-3, 1}, {0, 1}, {1, 2}, {2, 3}, {INT_MAX, 3}},
               "filter");
}

TEST(PhidgetsSettings, LedCodesAndLimits)
{
    ExpectEach(LedVoltageCode, {{0, 1}, {7, 4}, {-2, 1}, {2, 3}, {INT_MAX, 4}}, "voltage");
    ExpectEach(LedCurrentLimitCode, {{0, 1}, {3, 4}, {1, 2}}, "current");
    ExpectEach(LimitLedBrightness, {{-1, 0}, {50, 50}, {101, 100}}, "brightness");
}

TEST(PhidgetsSettings, MotionLimits)
{
    EXPECT_EQ(LimitMotorBraking(150), 100);
    EXPECT_EQ(LimitMotorBraking(-5), 0);
    EXPECT_EQ(LimitMotorBraking(40.5), 40.5);
    // The low 32 bits of 2^40 are all zero, so a plain narrowing would give 0 instead of the
    // limit.
    EXPECT_EQ(LimitStepperPosition(int64_t{1} << 40), INT32_MAX);
    EXPECT_EQ(LimitStepperPosition(-(int64_t{1} << 40)), INT32_MIN);
    EXPECT_EQ(LimitStepperPosition(-12345), -12345);
    // A change above 600000 becomes 0 instead of being held at the limit; 600000 itself still
    // passes.
    ExpectEach(EncoderTimeChange, {{700000, 0}, {600000, 600000}, {600001, 0}, {16, 16}},
               "time change");
}

TEST(PhidgetsSettings, LcdLevelsStayWithinAByte)
{
    // The last level is 2147483903, too large for an int32_t: narrowed before the check it would
    // turn negative and give 0, not 255.
    const std::pair<int64_t, int32_t> cases[] = {
        {-1, 0}, {0, 0}, {128, 128}, {255, 255}, {256, 255}, {255 - int64_t{INT_MIN}, 255},
    };
    for (const auto& [level, expected] : cases)
        EXPECT_EQ(LimitLcdLevel(level), expected) << level;
}

TEST(PhidgetsSettings, AnalogVoltagesStayWithinTenVolts)
{
    EXPECT_EQ(LimitAnalogVoltage(12.5), 10);
    EXPECT_EQ(LimitAnalogVoltage(-11), -10);
    EXPECT_EQ(LimitAnalogVoltage(3.25), 3.25);
}

TEST(PhidgetsSettings, ThermocoupleTypes)
{
    // Only the exact capital letter matches; other case, a space, an extra letter or an empty text
    // gives 1, the same code as K.
    const std::pair<const char*, int32_t> cases[] = {
        {"J", 2}, {"E", 3}, {"T", 4}, {"K", 1}, {"j", 1}, {"", 1}, {" J", 1}, {"JE", 1},
    };
    for (const auto& [type, code] : cases)
        EXPECT_EQ(ThermocoupleTypeCode(type), code) << type;
}

} // namespace
