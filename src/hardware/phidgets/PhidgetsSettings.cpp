#include "hardware/phidgets/PhidgetsSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{

// A rounding to a multiple of a step, halves upward, then limited.
struct StepRounding
{
    double step;
    // Results below the least give the fallback.
    double least;
    int32_t fallback;
    double most;
};

constexpr StepRounding kBridgeRate{8, 1, 8, 1000};
// No upper limit but the largest multiple of 8 an integer holds.
constexpr StepRounding kSpatialRate{8, 1, 8, 2147483640};

int32_t RoundToStep(int32_t value, const StepRounding& rule)
{
    double rounded = std::trunc(value / rule.step + 0.5) * rule.step;
    if (rounded < rule.least)
        return rule.fallback;
    return static_cast<int32_t>(std::min(rounded, rule.most));
}

// A range with the offset added before limiting.
struct Limit
{
    double offset;
    double least;
    double most;
};

constexpr Limit kAnalogVoltage{0, -10, 10};
constexpr Limit kMotorBraking{0, 0, 100};
constexpr Limit kLedBrightness{0, 0, 100};
constexpr Limit kLedCode{1, 1, 4};
constexpr Limit kLcdLevel{0, 0, 255};
constexpr Limit kStepperPosition{0, std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max()};

// The longest time change an encoder shows.
constexpr int32_t kEncoderLongestTime = 600000;

double Limited(double value, const Limit& limit)
{
    return std::clamp(value + limit.offset, limit.least, limit.most);
}

int32_t LimitedInt(int64_t value, const Limit& limit)
{
    return static_cast<int32_t>(Limited(static_cast<double>(value), limit));
}

struct GainStep
{
    int32_t gain;
    int32_t code;
};

constexpr GainStep kBridgeGains[] = {{1, 1}, {8, 2}, {16, 3}, {32, 4}, {64, 5}, {128, 6}};

// Upper bounds of the filter codes, in order; a value above every bound takes the last code.
struct CodeStep
{
    int32_t upTo;
    int32_t code;
};

constexpr CodeStep kFilterCodes[] = {{0, 1}, {1, 2}, {std::numeric_limits<int32_t>::max(), 3}};

struct TypeCode
{
    const char* type;
    int32_t code;
};

constexpr TypeCode kThermocoupleTypes[] = {{"J", 2}, {"E", 3}, {"T", 4}};
constexpr int32_t kThermocoupleDefault = 1;

} // namespace

int32_t RoundBridgeDataRate(int32_t milliseconds)
{
    return RoundToStep(milliseconds, kBridgeRate);
}

int32_t RoundSpatialDataRate(int32_t milliseconds)
{
    return RoundToStep(milliseconds, kSpatialRate);
}

int32_t BridgeGainCode(int32_t gain)
{
    // The first step at least as near as the next one; a tie goes on to the larger gain.
    const GainStep* best = &kBridgeGains[0];
    for (const GainStep& step : kBridgeGains)
        if (std::llabs(int64_t{gain} - step.gain) <= std::llabs(int64_t{gain} - best->gain))
            best = &step;
    return best->code;
}

int32_t FrequencyCounterFilterCode(int32_t value)
{
    for (const CodeStep& step : kFilterCodes)
        if (value <= step.upTo)
            return step.code;
    return kFilterCodes[std::size(kFilterCodes) - 1].code;
}

int32_t ThermocoupleTypeCode(const std::string& type)
{
    for (const TypeCode& row : kThermocoupleTypes)
        if (type == row.type)
            return row.code;
    return kThermocoupleDefault;
}

double LimitAnalogVoltage(double volts)
{
    return Limited(volts, kAnalogVoltage);
}

double LimitMotorBraking(double percent)
{
    return Limited(percent, kMotorBraking);
}

int32_t LimitLedBrightness(int32_t percent)
{
    return LimitedInt(percent, kLedBrightness);
}

int32_t LimitLcdLevel(int64_t level)
{
    return LimitedInt(level, kLcdLevel);
}

int32_t LedVoltageCode(int32_t value)
{
    return LimitedInt(value, kLedCode);
}

int32_t LedCurrentLimitCode(int32_t value)
{
    return LimitedInt(value, kLedCode);
}

int32_t LimitStepperPosition(int64_t position)
{
    return LimitedInt(position, kStepperPosition);
}

int32_t EncoderTimeChange(int32_t milliseconds)
{
    return milliseconds > kEncoderLongestTime ? 0 : milliseconds;
}
