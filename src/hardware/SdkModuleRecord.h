#pragma once
// What the export asks of a component that hosts an SDK module (type id 700): the module it
// has loaded, if any. The module's information block tells how an exported file may carry it.

#include <cstdint>
#include <string>

constexpr int16_t kTypeIdSdkModuleHost = 700;

// Word 1 of the module's information block: how an export carries the module's file.
enum SdkModuleEmbedding : uint32_t
{
    kSdkEmbedInMemory = 0, // carried and loaded from memory
    kSdkEmbedAsFile = 1,   // carried and written out as a file before it is loaded
    kSdkEmbedNever = 2,    // not carried
};

struct SdkModuleRecord
{
    std::string name;
    // The module's library file.
    std::string dllPath;
    uint32_t embedding = kSdkEmbedInMemory;
};

class ISdkModuleHost
{
public:
    virtual ~ISdkModuleHost() = default;
    // Null while no module is loaded.
    virtual const SdkModuleRecord* GetSdkModule() = 0;
};
