#pragma once
// What the registry adds to the SDK module interface (primitives/system/sdk/VqSdk.h, which
// describes the entry, its operation codes and records): the entry's exported name, the
// extension of a module's file, and the most connectors a module may declare.

#include "primitives/system/sdk/VqSdk.h"

#include <cstdint>

constexpr const char* kSdkModuleEntryName = "VqSdkMain";
constexpr const char* kSdkModuleExtension = ".vq32";
// The most inputs or outputs a module may declare; a larger count is refused.
constexpr int32_t kMaxSdkConnectors = 1024;
