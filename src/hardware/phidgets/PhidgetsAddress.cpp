/*
 * Turns the typed address into the settings for opening a device. The number of parts decides the
 * kind, and only with three parts does LooksLikeIpAddress have to settle whether the last is a
 * port or a password.
 */
#include "hardware/phidgets/PhidgetsAddress.h"

#include "engine/Helpers.h"
#include "platform/Format.h"

#include <vector>

bool LooksLikeIpAddress(const std::string& text)
{
    // The smallest position of each of the first three dots.
    constexpr size_t kEarliestDots[] = {1, 3, 5};
    size_t from = 0;
    for (size_t earliest : kEarliestDots)
    {
        size_t dot = text.find('.', from);
        if (dot == std::string::npos || dot < earliest)
            return false;
        from = dot + 1;
    }
    return true;
}

PhidgetsAddress ParsePhidgetsAddress(const std::string& text)
{
    std::vector<std::string> parts;
    SplitString(WithCrLfLineBreaks(text), parts, ",", true, true);

    PhidgetsAddress address;
    if (parts.empty())
        return address;
    address.serial = platform::ToInt(parts[0]);
    switch (parts.size())
    {
    case 1:
        break;
    case 2:
        address.kind = PhidgetsAddress::Kind::RemoteServer;
        address.server = parts[1];
        break;
    case 3:
        address.server = parts[1];
        if (LooksLikeIpAddress(parts[1]))
        {
            address.kind = PhidgetsAddress::Kind::RemoteIp;
            address.port = platform::ToInt(parts[2]);
        }
        else
        {
            address.kind = PhidgetsAddress::Kind::RemoteServer;
            address.password = parts[2];
        }
        break;
    default:
        // Four parts or more: the second is taken as an IP address without the test, and parts
        // after the fourth are ignored.
        address.kind = PhidgetsAddress::Kind::RemoteIp;
        address.server = parts[1];
        address.port = platform::ToInt(parts[2]);
        address.password = parts[3];
        break;
    }
    return address;
}
