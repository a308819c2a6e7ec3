#pragma once
// The Ximea camera library (m3api), bound by name after the Ximea driver check has passed.

#include "hardware/VendorLibrary.h"

#include <cstdint>

namespace ximea
{

using Handle = void*;
using Result = int;

constexpr Result kOk = 0;
// The answer of a function that the loaded library does not export.
constexpr Result kNotBound = -1;

constexpr int kParamInteger = 0;
constexpr int kParamFloat = 1;

// The library's image record: the caller sets the size and leaves the buffer null so that the
// library supplies it; the buffer stays the library's.
struct Image
{
    uint32_t size = sizeof(Image);
    void* buffer = nullptr;
    uint32_t bufferSize = 0;
    int32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t reserved[8] = {};
};

template <typename... Args> using Function = VendorFunction<Result, kNotBound, Args...>;

// The operations the camera component uses, under the library's own names.
struct Library
{
    Function<uint32_t, Handle*> xiOpenDevice;
    Function<Handle> xiCloseDevice;
    Function<Handle, const char*, void*, uint32_t, int> xiSetParam;
    Function<Handle, uint32_t, Image*> xiGetImage;
};

// Runs the Ximea driver check (its message shown at most once per process) and answers the
// library; null while it is absent.
const Library* LibraryIfPresent();
// The library once a check has bound it, without a check.
const Library* BoundLibrary();

} // namespace ximea
