#pragma once
// The LabJack UD library, bound by name after the LabJack driver check has passed.

#include "hardware/VendorLibrary.h"

namespace labjack
{

using Handle = long;
using Error = long;

constexpr Error kNoError = 0;
// The answer of a function that the loaded library does not export.
constexpr Error kNotBound = -1;

// The library's numbering of device, connection, request and configuration kinds.
constexpr long kDeviceU3 = 3;
constexpr long kConnectionUsb = 1;
constexpr long kPutPinConfigurationReset = 2017;
constexpr long kPutAnalogEnablePort = 2015;
constexpr long kGetAnalogInput = 10;
constexpr long kGetAnalogInputDifferential = 15;
constexpr long kGetDigitalBit = 30;
// The analog channel of the temperature sensor (kelvin).
constexpr long kTemperatureChannel = 30;

template <typename... Args> using Function = VendorFunction<Error, kNotBound, Args...>;

// The operations the boards use, under the library's own names.
struct Library
{
    Function<long, long, const char*, long, Handle*> OpenLabJack;
    Function<Handle, long, long, double, long> ePut;
    Function<Handle, long*, long*, long, long, long, long*, double*, long, long> eTCConfig;
    Function<Handle, long*, long*, long*, long*, double*, double*, long, long> eTCValues;
    Function<Handle, long, long, double, long, double> AddRequest;
    Function<Handle> GoOne;
    Function<Handle, long, long, double*> GetResult;
    Function<Handle, long, double, long, long, long> eDAC;
    Function<Handle, long, long> eDO;
};

// Runs the LabJack driver check (its message shown at most once per process) and answers the
// library; null while it is absent.
const Library* LibraryIfPresent();

} // namespace labjack
