#pragma once
// The groups of vendor driver libraries, one bit each, that CInst::GetRequiredDllGroups
// reports: a component answers the one bit of the group its device needs, or 0.

#include <cstdint>

constexpr uint32_t kDllGroupImageProcessing = 0x001;
constexpr uint32_t kDllGroupPhidgets = 0x002;
constexpr uint32_t kDllGroupGameControllers = 0x004;
constexpr uint32_t kDllGroupVideoPlayer = 0x008;
constexpr uint32_t kDllGroupLabJack = 0x010;
constexpr uint32_t kDllGroupXimea = 0x020;
constexpr uint32_t kDllGroupNetvox = 0x040;
constexpr uint32_t kDllGroupOwl = 0x080;
constexpr uint32_t kDllGroupDmx = 0x100;
// Every group.
constexpr uint32_t kDllGroupsAll = 0x1FF;
