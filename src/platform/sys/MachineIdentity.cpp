/*
 * Asks Linux for two kinds of machine identifier, afresh on each call. The root serial starts from
 * the device number of "/", which is matched against the entries of /dev/disk/by-uuid; the
 * matching entry's name then goes through VolumeSerialFromUuid. Hardware addresses come from the
 * packet-family entries of getifaddrs. Failure shows as false or an empty list.
 */
#include "platform/sys/MachineIdentity.h"

#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace platform
{

bool VolumeSerialFromUuid(const std::string& uuid, uint32_t& serial)
{
    uint32_t value = 0;
    int digits = 0;
    for (char c : uuid)
    {
        if (c == '-')
            continue;
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return false;
        // The first digit ends up in the top four bits: "1a2b-3c4d" gives 0x1a2b3c4d. Digits after
        // the eighth are not looked at, and serial stays untouched unless eight were found.
        value = value << 4 | static_cast<uint32_t>(digit);
        if (++digits == 8)
        {
            serial = value;
            return true;
        }
    }
    return false;
}

bool ReadRootVolumeSerial(uint32_t& serial)
{
    struct stat root;
    if (stat("/", &root) != 0)
        return false;
    const char* folder = "/dev/disk/by-uuid";
    DIR* entries = opendir(folder);
    if (entries == nullptr)
        return false;
    bool found = false;
    while (dirent* entry = readdir(entries))
    {
        struct stat device;
        const std::string path = std::string(folder) + "/" + entry->d_name;
        // stat follows the link, so st_rdev is the number of the block device itself, comparable
        // with the st_dev of "/".
        if (entry->d_name[0] == '.' || stat(path.c_str(), &device) != 0 ||
            !S_ISBLK(device.st_mode) || device.st_rdev != root.st_dev)
            continue;
        // The first matching device decides, even when its name does not parse.
        found = VolumeSerialFromUuid(entry->d_name, serial);
        break;
    }
    closedir(entries);
    return found;
}

std::vector<std::vector<uint8_t>> ReadHardwareAddresses()
{
    std::vector<std::vector<uint8_t>> addresses;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return addresses;
    for (ifaddrs* item = interfaces; item != nullptr; item = item->ifa_next)
    {
        if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != AF_PACKET ||
            (item->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(item->ifa_addr);
        if (link->sll_halen != 6)
            continue;
        std::vector<uint8_t> address(link->sll_addr, link->sll_addr + 6);
        if (std::all_of(address.begin(), address.end(), [](uint8_t byte) { return byte == 0; }))
            continue;
        addresses.push_back(std::move(address));
    }
    freeifaddrs(interfaces);
    return addresses;
}

} // namespace platform
