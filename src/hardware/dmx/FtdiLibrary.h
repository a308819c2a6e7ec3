#pragma once
// The FTDI D2XX library that drives USB DMX interfaces, bound by name after the DMX driver
// check has passed.

#include "hardware/VendorLibrary.h"

#include <cstdint>

namespace ftdi
{

using Handle = void*;
using Status = uint32_t;

constexpr Status kOk = 0;
// The answer of a function that the loaded library does not export (the library's "other
// error").
constexpr Status kNotBound = 18;

constexpr uint8_t kBits8 = 8;
constexpr uint8_t kStopBits2 = 2;
constexpr uint8_t kParityNone = 0;
constexpr uint16_t kFlowNone = 0;
constexpr uint32_t kPurgeReceive = 1;
constexpr uint32_t kPurgeTransmit = 2;

template <typename... Args> using Function = VendorFunction<Status, kNotBound, Args...>;

// The operations the DMX interface uses, under the library's own names.
struct Library
{
    Function<int, Handle*> FT_Open;
    Function<Handle> FT_Close;
    Function<Handle, const void*, uint32_t, uint32_t*> FT_Write;
    Function<Handle> FT_ResetDevice;
    Function<Handle, uint8_t, uint8_t, uint8_t> FT_SetDataCharacteristics;
    Function<Handle, uint16_t, uint8_t, uint8_t> FT_SetFlowControl;
    Function<Handle> FT_ClrRts;
    Function<Handle, uint32_t> FT_Purge;
    Function<Handle> FT_SetBreakOn;
    Function<Handle> FT_SetBreakOff;
    Function<Handle, uint16_t> FT_SetDivisor;
};

// Runs the DMX driver check (its message shown at most once per process) and answers the
// library; null while it is absent.
const Library* LibraryIfPresent();
// The library once a check has bound it, without a check.
const Library* BoundLibrary();

} // namespace ftdi
