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
//
// The header is C as well as C++. The host's registry and component use these records too,
// so they are the one description of the interface.

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#define VQ_SDK_CHECK(condition) static_assert(condition, #condition)
extern "C"
{
#else
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#define VQ_SDK_CHECK(condition) _Static_assert(condition, #condition)
#endif

    enum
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

    enum
    {
        kVqSdkEventTimer = -1,
        kVqSdkEventUpdateOutputs = -2,
        kVqSdkEventUpdateAll = -3,
        kVqSdkEventHostInfo = -4,
    };

    typedef bool (*VqSdkEntry)(int32_t opcode, void* data);
    typedef intptr_t VqSdkHandle;

    typedef struct VqSdkModuleInfo
    {
        uint8_t unused[4];
        // How an export carries the module's file: 0 in memory, 1 as a file, 2 not at all.
        uint32_t embedding;
        char name[128];     // the component's name
        char helpText[256]; // its help text
        char title[32];     // the descriptor's name, drawn on the component
        int32_t inputCount;
        int32_t outputCount;
        int32_t timerPeriod; // milliseconds; 0 for no timer
        uint8_t reserved[256];
    } VqSdkModuleInfo;
    VQ_SDK_CHECK(sizeof(VqSdkModuleInfo) == 692);
    VQ_SDK_CHECK(offsetof(VqSdkModuleInfo, title) == 392);
    VQ_SDK_CHECK(offsetof(VqSdkModuleInfo, inputCount) == 424);
    VQ_SDK_CHECK(offsetof(VqSdkModuleInfo, outputCount) == 428);

    typedef struct VqSdkConnectorInfo
    {
        int32_t type; // a connector data type code: 1 String, 2 Float, 3 Int, 39 Stream, ...
        char name[16];
        char description[64];
        uint8_t linked; // inputs only: not 0 when the input counts as linked
        uint8_t unused[3];
        uint8_t reserved[256];
    } VqSdkConnectorInfo;
    VQ_SDK_CHECK(sizeof(VqSdkConnectorInfo) == 344);
    VQ_SDK_CHECK(offsetof(VqSdkConnectorInfo, linked) == 84);

    typedef struct VqSdkConnectorList
    {
        VqSdkConnectorInfo* inputs;
        VqSdkConnectorInfo* outputs;
        uint8_t reserved[256];
    } VqSdkConnectorList;
    VQ_SDK_CHECK(sizeof(VqSdkConnectorList) == 272);

    typedef struct VqSdkCreateParams
    {
        VqSdkHandle instance; // written by the module
        int32_t stateSize;
        const uint8_t* state; // null when the size is 0
        uint8_t reserved[256];
    } VqSdkCreateParams;
    VQ_SDK_CHECK(sizeof(VqSdkCreateParams) == 280);

    typedef struct VqSdkStateParams
    {
        VqSdkHandle instance;
        union
        {
            int32_t size;    // code 6: written by the module, 0 before the call
            uint8_t* buffer; // code 7: that many bytes to fill
        };
        uint8_t reserved[256];
    } VqSdkStateParams;
    VQ_SDK_CHECK(sizeof(VqSdkStateParams) == 272);

    typedef struct VqSdkHostInfo
    {
        float sampleRate;
        float tempo;
        float numerator;
        float denominator;
        uint8_t playing;
        uint8_t offline;
        uint8_t reserved[258]; // 256 and two bytes of padding
    } VqSdkHostInfo;
    VQ_SDK_CHECK(sizeof(VqSdkHostInfo) == 276);

    typedef void* (*VqSdkInputCallback)(void* context, int32_t input);
    typedef void (*VqSdkOutputCallback)(void* context, int32_t output, const void* value);
    typedef VqSdkHostInfo* (*VqSdkHostInfoCallback)(void* context);

    typedef struct VqSdkInstance
    {
        VqSdkHandle instance; // 0 while no instance lives
        void* context;        // passed back to the callbacks
        VqSdkInputCallback input;
        VqSdkOutputCallback output;
        VqSdkHostInfoCallback hostInfo;
        int32_t event;
        uint8_t reserved[256];
    } VqSdkInstance;
    VQ_SDK_CHECK(sizeof(VqSdkInstance) == 304);

    typedef struct VqSdkPosition
    {
        float position; // quarter notes
        float barStart; // quarter notes
        uint8_t reserved[256];
    } VqSdkPosition;
    VQ_SDK_CHECK(sizeof(VqSdkPosition) == 264);

    // Handed with code 9. Each buffer holds 4 floats a sample (the lanes of the stream value);
    // the count wraps to 0 after 65,536 floats (16,384 samples) and the buffer is written again
    // from its start. The outputs written now are played during the next block.
    typedef struct VqSdkProcess
    {
        VqSdkHandle instance;
        int32_t count;         // floats written into each buffer during the block, 4 a sample
        float* const* inputs;  // one 1 MiB buffer per stream input, in connector order; or null
        float* const* outputs; // one per stream output; or null
        VqSdkHostInfo* hostInfo;
        VqSdkPosition* position;
        uint8_t reserved[256];
    } VqSdkProcess;
    VQ_SDK_CHECK(sizeof(VqSdkProcess) == 304);

    // Values that cross the interface.
    typedef struct VqSdkPoint
    {
        float x;
        float y;
    } VqSdkPoint;
    VQ_SDK_CHECK(sizeof(VqSdkPoint) == 8);

    typedef struct VqSdkArea
    {
        float x;
        float y;
        float width;
        float height;
    } VqSdkArea;
    VQ_SDK_CHECK(sizeof(VqSdkArea) == 16);

    typedef struct VqSdkFloatArray
    {
        int32_t count;
        float* data;
    } VqSdkFloatArray;
    VQ_SDK_CHECK(sizeof(VqSdkFloatArray) == 16);

    typedef struct VqSdkIntArray
    {
        int32_t count;
        int32_t* data;
    } VqSdkIntArray;

    typedef struct VqSdkPointArray
    {
        int32_t count;
        VqSdkPoint* data;
    } VqSdkPointArray;

    typedef struct VqSdkStringArray
    {
        int32_t count;
        char** data;
    } VqSdkStringArray;

    // 32-bit ARGB pixels (B, G, R, A in memory), rows top first, stride bytes apart.
    typedef struct VqSdkBitmap
    {
        int32_t width;
        int32_t height;
        int32_t stride;
        uint8_t* pixels;
    } VqSdkBitmap;
    VQ_SDK_CHECK(sizeof(VqSdkBitmap) == 24);

#ifdef __cplusplus
}
#endif
#undef VQ_SDK_CHECK
