#pragma once
// The interface between the system and an SDK module, for authors of modules.
//
// A module is an x86-64 ELF shared object named after the module with the extension ".vq32"
// (the extension stays as containers and schematics name it; a 32-bit Windows module cannot
// be loaded). It exports one entry with C linkage:
//
//     extern "C" bool VqSdkMain(int32_t opcode, void* data);
//
// Every record is little-endian with natural alignment: pointers, the instance handle and the
// callback context are 8 bytes wide and 8-byte aligned; every record keeps its 256 reserved
// bytes at the end, which the host neither writes nor reads. Records without pointers have the
// sizes they always had; the others grow as the static checks below state.
//
// Operation codes (data, task):
//   0  null                        answer true to be accepted as a module
//   1  null                        release everything before the library is unloaded
//   2  VqSdkModuleInfo, zeroed     fill in the module information
//   3  VqSdkConnectorList          fill in one zeroed VqSdkConnectorInfo per connector
//   4  VqSdkCreateParams           create an instance from the given state; write its handle
//   5  the instance handle itself  destroy that instance
//   6  VqSdkStateParams            write the byte size of the instance's state
//   7  VqSdkStateParams            copy the instance's state into the buffer
//   8  VqSdkInstance               handle the event in its event field
//   9  VqSdkProcess                process the block just rendered
// The answers to 1, 5, 8 and 9 are ignored; false to 0, 2 or 3 refuses the module.
//
// Event indices (VqSdkInstance::event): 0 and above, that input was triggered; -1 timer tick;
// -2 outputs refreshed (also after loading); -3 refreshed as a whole; -4 host information
// changed.
//
// The callbacks run on the thread that calls the module; a null context answers null or does
// nothing. No C++ exception may leave a module.

#include <cstddef>
#include <cstdint>

enum VqSdkOpcode : int32_t
{
    kVqSdkProbe = 0,
    kVqSdkStop = 1,
    kVqSdkInfo = 2,
    kVqSdkConnectors = 3,
    kVqSdkCreate = 4,
    kVqSdkDestroy = 5,
    kVqSdkStateSize = 6,
    kVqSdkState = 7,
    kVqSdkEvent = 8,
    kVqSdkProcessBlock = 9,
};

enum VqSdkEvent : int32_t
{
    kVqSdkEventTimer = -1,
    kVqSdkEventUpdateOutputs = -2,
    kVqSdkEventUpdateAll = -3,
    kVqSdkEventHostInfo = -4,
};

using VqSdkEntry = bool (*)(int32_t opcode, void* data);
using VqSdkHandle = intptr_t;

struct VqSdkModuleInfo
{
    uint8_t unused[8];
    char name[128];     // the component's name
    char helpText[256]; // its help text
    char title[32];     // the descriptor's name, drawn on the component
    int32_t inputCount;
    int32_t outputCount;
    int32_t timerPeriod; // milliseconds; 0 for no timer
    uint8_t reserved[256];
};
static_assert(sizeof(VqSdkModuleInfo) == 692);
static_assert(offsetof(VqSdkModuleInfo, title) == 392);
static_assert(offsetof(VqSdkModuleInfo, inputCount) == 424);

struct VqSdkConnectorInfo
{
    int32_t type; // a connector data type code: 1 String, 2 Float, 3 Int, 39 Stream, ...
    char name[16];
    char description[64];
    uint8_t linked; // inputs only: not 0 when the input counts as linked
    uint8_t unused[3];
    uint8_t reserved[256];
};
static_assert(sizeof(VqSdkConnectorInfo) == 344);

struct VqSdkConnectorList
{
    VqSdkConnectorInfo* inputs;
    VqSdkConnectorInfo* outputs;
    uint8_t reserved[256];
};
static_assert(sizeof(VqSdkConnectorList) == 272);

struct VqSdkCreateParams
{
    VqSdkHandle instance; // written by the module
    int32_t stateSize;
    const uint8_t* state; // null when the size is 0
    uint8_t reserved[256];
};
static_assert(sizeof(VqSdkCreateParams) == 280);

struct VqSdkStateParams
{
    VqSdkHandle instance;
    union
    {
        int32_t size;    // code 6: written by the module, 0 before the call
        uint8_t* buffer; // code 7: that many bytes to fill
    };
    uint8_t reserved[256];
};
static_assert(sizeof(VqSdkStateParams) == 272);

struct VqSdkHostInfo
{
    float sampleRate;
    float tempo;
    float numerator;
    float denominator;
    uint8_t playing;
    uint8_t offline;
    uint8_t reserved[258]; // 256 and two bytes of padding
};
static_assert(sizeof(VqSdkHostInfo) == 276);

using VqSdkInputCallback = void* (*)(void* context, int32_t input);
using VqSdkOutputCallback = void (*)(void* context, int32_t output, const void* value);
using VqSdkHostInfoCallback = VqSdkHostInfo* (*)(void* context);

struct VqSdkInstance
{
    VqSdkHandle instance; // 0 while no instance lives
    void* context;        // passed back to the callbacks
    VqSdkInputCallback input;
    VqSdkOutputCallback output;
    VqSdkHostInfoCallback hostInfo;
    int32_t event;
    uint8_t reserved[256];
};
static_assert(sizeof(VqSdkInstance) == 304);

struct VqSdkPosition
{
    float position; // quarter notes
    float barStart; // quarter notes
    uint8_t reserved[256];
};
static_assert(sizeof(VqSdkPosition) == 264);

struct VqSdkProcess
{
    VqSdkHandle instance;
    int32_t count;         // floats written into each buffer during the block, 4 a sample
    float* const* inputs;  // one 1 MiB buffer per stream input, in connector order
    float* const* outputs; // one per stream output
    VqSdkHostInfo* hostInfo;
    VqSdkPosition* position;
    uint8_t reserved[256];
};
static_assert(sizeof(VqSdkProcess) == 304);

// Values that cross the interface.
struct VqSdkPoint
{
    float x;
    float y;
};
static_assert(sizeof(VqSdkPoint) == 8);

struct VqSdkArea
{
    float x;
    float y;
    float width;
    float height;
};
static_assert(sizeof(VqSdkArea) == 16);

struct VqSdkFloatArray
{
    int32_t count;
    float* data;
};
static_assert(sizeof(VqSdkFloatArray) == 16);

struct VqSdkIntArray
{
    int32_t count;
    int32_t* data;
};

struct VqSdkPointArray
{
    int32_t count;
    VqSdkPoint* data;
};

struct VqSdkStringArray
{
    int32_t count;
    char** data;
};

// 32-bit ARGB pixels (B, G, R, A in memory), rows top first, stride bytes apart.
struct VqSdkBitmap
{
    int32_t width;
    int32_t height;
    int32_t stride;
    uint8_t* pixels;
};
static_assert(sizeof(VqSdkBitmap) == 24);
