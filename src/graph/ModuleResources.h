#pragma once
// The built-in "MODULE" resources: ready-made modules, by numeric id, from which the property
// components build their controls (CInstCustom::LoadFromResource). Each resource's bytes are
// an unsigned 32-bit count of the bytes after the version field, the 16-bit format version,
// then a module record from its type code on.

#include <cstdint>
#include <vector>

// The first id of the property controls: 4000 "editcontrol" to 4008 "bitmapcontrol".
constexpr int kFirstControlModuleResource = 4000;
constexpr int kLastControlModuleResource = 4008;

// The bytes of a resource; null when the id has none.
const std::vector<uint8_t>* FindModuleResource(int resourceId);
// Adds or replaces a resource (a subsystem that ships a richer control module registers it).
void RegisterModuleResource(int resourceId, std::vector<uint8_t> bytes);
// The bytes of a resource made from a module record at a format version.
std::vector<uint8_t> MakeModuleResource(uint16_t version, const std::vector<uint8_t>& record);
