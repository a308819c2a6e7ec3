#pragma once
// What the host says about itself: its vendor and product strings and its vendor version,
// process-wide. Every plug-in instance asks its host once it has loaded its schematic and
// hands the answers here (the last one wins); until the first one has, the store is not
// known. The host-information components register here and show the new values as soon as
// they arrive.

#include <cstddef>
#include <cstdint>
#include <string>

class CInstVstHostInfo;

// Stores the three values, marks the store known, then triggers outputs 0, 1 and 2 of every
// registered host-information component, each component with one fresh pass id of its own.
void SetHostInfo(const std::string& product, const std::string& vendor, int32_t vendorVersion);
bool IsHostInfoKnown();
std::string GetHostVendor();
std::string GetHostProduct();
int32_t GetHostVendorVersion();

// The process-wide list of host-information components. Add with checkDuplicate leaves a
// listed component alone; Remove takes out every occurrence.
void AddHostInfoComponent(CInstVstHostInfo* component, bool checkDuplicate);
void RemoveHostInfoComponent(CInstVstHostInfo* component);
size_t CountHostInfoComponent(const CInstVstHostInfo* component);

// For tests: an empty, unknown store; the component list stays.
void ResetHostInfo();
