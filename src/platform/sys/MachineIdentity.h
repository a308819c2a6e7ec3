#pragma once
// What identifies this machine to a schematic: the serial number of the root file system
// and the hardware addresses of the network interfaces.

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// The first 32 bits of the root file system's UUID; false when it cannot be read (a root
// without a UUID, such as an overlay, or no /dev/disk/by-uuid).
bool ReadRootVolumeSerial(uint32_t& serial);
// The first eight hexadecimal digits of a file system UUID as a number ("-" skipped); false
// when it has fewer.
bool VolumeSerialFromUuid(const std::string& uuid, uint32_t& serial);

// The six-byte hardware addresses of the network interfaces, in the system's order, the
// loopback interface, addresses of another length and all-zero addresses left out.
std::vector<std::vector<uint8_t>> ReadHardwareAddresses();

} // namespace platform
