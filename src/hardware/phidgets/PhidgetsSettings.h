#pragma once
// The roundings and limits that the Phidgets components apply to values from the schematic
// before they hand them to the library, one function per rule, each read from a table.

#include <cstdint>
#include <string>

// The bridge amplifier's data rate in milliseconds: the nearest multiple of 8 (halves upward),
// at least 8 and at most 1000.
int32_t RoundBridgeDataRate(int32_t milliseconds);
// The spatial sensor's data rate in milliseconds: the nearest multiple of 8 (halves upward),
// at least 8, without upper limit.
int32_t RoundSpatialDataRate(int32_t milliseconds);

// The library's code of the bridge gain nearest to the value (1, 8, 16, 32, 64 or 128 give
// codes 1 to 6; a tie takes the larger gain).
int32_t BridgeGainCode(int32_t gain);

// The frequency counter's filter code: 1 for values of 0 or less, 2 for 1, 3 above.
int32_t FrequencyCounterFilterCode(int32_t value);

// The thermocouple type code of a type letter: "J" 2, "E" 3, "T" 4, anything else (K) 1.
int32_t ThermocoupleTypeCode(const std::string& type);

// Values limited to the ranges the library takes.
double LimitAnalogVoltage(double volts);     // -10 to 10 volts
double LimitMotorBraking(double percent);    // 0 to 100
int32_t LimitLedBrightness(int32_t percent); // 0 to 100
int32_t LimitLcdLevel(int64_t level);        // 0 to 255: text LCD contrast and brightness
// The LED board's voltage and current limit codes: the input's value plus 1, from 1 to 4.
int32_t LedVoltageCode(int32_t value);
int32_t LedCurrentLimitCode(int32_t value);

// A stepper's 64-bit position limit as the 32-bit value its output shows: limited to the
// range of a 32-bit integer.
int32_t LimitStepperPosition(int64_t position);
// An encoder's time change in milliseconds: times above ten minutes show as 0.
int32_t EncoderTimeChange(int32_t milliseconds);
