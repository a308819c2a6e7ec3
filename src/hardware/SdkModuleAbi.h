#pragma once
// What an SDK module library and the system agree on, for authors of modules.
//
// A module is an x86-64 ELF shared object named after the module with the extension ".vq32"
// (the extension stays as containers and schematics name it). It exports
//
//     extern "C" bool VqSdkMain(int32_t opcode, void* data);
//
// Opcodes: 0 probe (data null; true when the module can be used), 1 stop (data null; called
// once before the library is freed, only after 0 answered true), 2 information (data: a
// zero-filled SdkModuleInfo to fill in), 3 connectors (data: the address of two pointer-sized
// addresses, the input records and then the output records, SdkConnectorRecord arrays of the
// counts the information gave, zero-filled). Opcodes 4 to 9 belong to the host component.

#include <cstddef>
#include <cstdint>

using SdkModuleEntry = bool (*)(int32_t opcode, void* data);

constexpr const char* kSdkModuleEntryName = "VqSdkMain";
constexpr const char* kSdkModuleExtension = ".vq32";
// The most inputs or outputs a module may declare; a larger count is refused.
constexpr uint32_t kMaxSdkConnectors = 1024;

enum SdkModuleOpcode : int32_t
{
    kSdkOpcodeProbe = 0,
    kSdkOpcodeStop = 1,
    kSdkOpcodeInfo = 2,
    kSdkOpcodeConnectors = 3,
};

// The information block, 692 bytes; the system reads the name and the two counts, the other
// bytes belong to the module and the host component (word 1 tells how an export carries it:
// 0 in memory, 1 as a file, 2 not at all).
struct SdkModuleInfo
{
    uint8_t head[392];
    char name[32];
    uint32_t inputCount;
    uint32_t outputCount;
    uint8_t rest[692 - 432];
};
static_assert(sizeof(SdkModuleInfo) == 692);
static_assert(offsetof(SdkModuleInfo, name) == 392);
static_assert(offsetof(SdkModuleInfo, inputCount) == 424);
static_assert(offsetof(SdkModuleInfo, outputCount) == 428);

// One connector, 344 bytes.
struct SdkConnectorRecord
{
    int32_t type; // a connector type code
    char name[16];
    char description[64];
    uint8_t flags; // inputs only
    uint8_t rest[259];
};
static_assert(sizeof(SdkConnectorRecord) == 344);
static_assert(offsetof(SdkConnectorRecord, flags) == 84);
