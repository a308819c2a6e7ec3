#pragma once
// The device address typed into a Phidgets component: parts separated by commas or line
// breaks, "serial[, server or address[, port or password[, password]]]". It chooses between
// opening a local device and opening one through the library's network service, by server id
// or by IP address and port.

#include <cstdint>
#include <string>

struct PhidgetsAddress
{
    enum class Kind
    {
        Local,
        RemoteServer,
        RemoteIp,
    };

    Kind kind = Kind::Local;
    // -1: the first device of the kind.
    int32_t serial = -1;
    // The server id (RemoteServer) or the IP address text (RemoteIp).
    std::string server;
    int32_t port = 0;
    std::string password;

    bool operator==(const PhidgetsAddress&) const = default;
};

PhidgetsAddress ParsePhidgetsAddress(const std::string& text);

// True when the text has a first '.' at 1 or later, the next at 3 or later and the next at 5
// or later: four dotted numbers, which a server id with fewer dots is not.
bool LooksLikeIpAddress(const std::string& text);
