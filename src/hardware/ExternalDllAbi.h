#pragma once
// What a user library called by the external-DLL component (type id 1070) and the system
// agree on, for authors of such libraries.
//
// The library is an x86-64 ELF shared object (a Windows DLL cannot be loaded). The function
// that the component names is exported with C linkage:
//
//     extern "C" void MyFunction(int32_t rowCount, uintptr_t* inputs, uintptr_t* outputs);
//
// It is called once per run with one pointer-sized slot per row of the component in each
// array: the input slots are filled by the component, the output slots are filled by the
// function. What a slot holds by the row's type:
//
//   Float        the 32-bit float in the low 4 bytes
//   Int          the 32-bit integer in the low 4 bytes
//   Boolean      0 or 1 in the lowest byte (an output is true when that byte is not 0)
//   String       the address of a zero-terminated 8-bit text, or 0 for an empty text
//   FloatArray,  the address of a block: a 32-bit count n, then n 32-bit floats (or
//   IntArray     integers) right after it; 0 for an empty array
//   StringArray  the address of a block: a 32-bit count n, then n pointer-sized addresses of
//                zero-terminated texts (0 for an empty text), right after the count
//   Bitmap       the address of a block: 32-bit width, height and bytes per pixel, then the
//                rows top first, each width x bytes-per-pixel bytes without padding. Inputs
//                are 4 bytes a pixel (B, G, R, A in memory). Outputs may be 1 (8-bit grey
//                levels), 2 (RGB555), 3 (B, G, R) or 4 (B, G, R, A) bytes a pixel
//   Value        the same address in both slots: a 32-bit sample count n, then n 32-bit
//                float samples of a script frame, which the function may change in place
//
// Blocks are packed: the elements follow the 4-byte count directly, so an address in a
// StringArray block is read with memcpy. What an input slot points to belongs to the
// component and lives until the next change of that input; what an output slot points to
// belongs to the library, which keeps it valid until its next call or until it is unloaded.

#include <cstdint>
#include <cstring>

using ExternalDllFunction = void (*)(int32_t rowCount, uintptr_t* inputs, uintptr_t* outputs);

// The header fields of a bitmap block.
struct ExternalDllBitmapHeader
{
    int32_t width;
    int32_t height;
    int32_t bytesPerPixel;
};
static_assert(sizeof(ExternalDllBitmapHeader) == 12);

// The 32-bit value kept in the low bytes of a slot.
inline uint32_t ExternalDllSlotBits(uintptr_t slot)
{
    return static_cast<uint32_t>(slot);
}

// Element i of a StringArray block.
inline const char* ExternalDllStringAt(const void* block, int32_t i)
{
    const char* text = nullptr;
    std::memcpy(&text, static_cast<const uint8_t*>(block) + 4 + sizeof(char*) * size_t(i),
                sizeof(text));
    return text;
}
