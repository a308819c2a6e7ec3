#pragma once
// The Measurement Computing Universal Library, bound by name once per process from the first
// load that finds it. The library addresses each board by its number on every call; every
// call answers the library's result code (0 success, 1 no board).

#include "hardware/VendorLibrary.h"

#include <cstdint>

namespace mcdaq
{

constexpr int kNoError = 0;
// The result of a call to a board number that answers no board; also the answer of a
// function the loaded library lacks.
constexpr int kBadBoard = 1;

template <typename... Args> using Function = VendorFunction<int, kBadBoard, Args...>;

// The operations the boards use, under the library's own names.
struct Library
{
    // board, channel, range, out: raw count.
    Function<int, int, int, uint16_t*> cbAIn;
    // board, range, raw count, out: value in volts.
    Function<int, int, uint16_t, float*> cbToEngUnits;
    // board, load register, value.
    Function<int, int, unsigned> cbCLoad;
    // board, counter, out: count.
    Function<int, int, uint16_t*> cbCIn;
    // board, port, bit, value.
    Function<int, int, int, uint16_t> cbDBitOut;
    // information type, board, device, item, value.
    Function<int, int, int, int, int> cbSetConfig;
    // board, port, out: value.
    Function<int, int, uint16_t*> cbDIn;
    // board, port, direction.
    Function<int, int, int> cbDConfigPort;
    // board, channel, range, value.
    Function<int, int, int, uint16_t> cbAOut;
    // board, port, bit, direction.
    Function<int, int, int, int> cbDConfigBit;
    // board, channel, range, out: volts, options.
    Function<int, int, int, float*, int> cbVIn;
    // board, channel, scale, out: temperature, options.
    Function<int, int, int, float*, int> cbTIn;
};

// The library, bound on the first call that finds it; null while it is absent (no message:
// the boards show "NOBOARD" instead).
const Library* LibraryIfPresent();
// Forgets the bound library, so that the next call looks again; for tests.
void ForgetLibraryForTest();

} // namespace mcdaq
