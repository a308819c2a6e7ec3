#pragma once
// What each companion of the plug-in exports besides its own entry, so that the core uses only
// a companion of its own build: "VelmorantCompanionVersion", a function answering this number.
// It changes whenever an interface between the core and a companion does.

#include <cstdint>

namespace platform
{

constexpr uint32_t kCompanionVersion = 1;
constexpr const char* kCompanionVersionSymbol = "VelmorantCompanionVersion";

} // namespace platform

// Defines the export in a companion.
#define VELMORANT_COMPANION_VERSION_EXPORT                                                         \
    extern "C" __attribute__((visibility("default"))) uint32_t VelmorantCompanionVersion()         \
    {                                                                                              \
        return platform::kCompanionVersion;                                                        \
    }
