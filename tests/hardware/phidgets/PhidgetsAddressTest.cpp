// The address texts of the Phidgets components: which open they choose and with what.
#include "hardware/phidgets/PhidgetsAddress.h"

#include <gtest/gtest.h>

namespace
{

using Kind = PhidgetsAddress::Kind;

struct AddressCase
{
    const char* text;
    PhidgetsAddress address;
};

TEST(PhidgetsAddress, EachShapeOfAddressChoosesItsOpen)
{
    const AddressCase cases[] = {
        {"", {Kind::Local, -1, "", 0, ""}},
        {"  \r\n ", {Kind::Local, -1, "", 0, ""}},
        {"12345", {Kind::Local, 12345, "", 0, ""}},
        {" -1 ", {Kind::Local, -1, "", 0, ""}},
        {"abc", {Kind::Local, 0, "", 0, ""}},
        {"77x", {Kind::Local, 77, "", 0, ""}},
        {"5, myserver", {Kind::RemoteServer, 5, "myserver", 0, ""}},
        {"5,10.0.0.1,5001", {Kind::RemoteIp, 5, "10.0.0.1", 5001, ""}},
        {"5, server, secret", {Kind::RemoteServer, 5, "server", 0, "secret"}},
        {"5, 10.0.0.1, 5001, secret", {Kind::RemoteIp, 5, "10.0.0.1", 5001, "secret"}},
        {"5, 10.0.0.1, 5001, secret, more", {Kind::RemoteIp, 5, "10.0.0.1", 5001, "secret"}},
        // Two dots only: a server id and its password.
        {"5, my.server.lan, pw", {Kind::RemoteServer, 5, "my.server.lan", 0, "pw"}},
        // Four parts always open by address, whatever the second looks like.
        {"5, server, 5001, pw", {Kind::RemoteIp, 5, "server", 5001, "pw"}},
        // A line break separates as a comma does; empty parts in the middle stay.
        {"5\r\nhost", {Kind::RemoteServer, 5, "host", 0, ""}},
        {"5\nhost", {Kind::RemoteServer, 5, "host", 0, ""}},
        {"5,,pw", {Kind::RemoteServer, 5, "", 0, "pw"}},
    };
    for (const AddressCase& entry : cases)
        EXPECT_EQ(ParsePhidgetsAddress(entry.text), entry.address) << '"' << entry.text << '"';
}

TEST(PhidgetsAddress, AnIpAddressHasItsDotsFarEnoughApart)
{
    const std::pair<const char*, bool> cases[] = {
        {"10.0.0.1", true},
        {"192.168.1.20", true},
        {"ab.cd.ef.gh", true},
        // Only the positions count, not what stands between the dots.
        {"a.b.c.d", true},
        {"10.0..1", true},
        {"1.2.3", false},
        {".1.2.3", false},
        {"1..2.3", false},
        {"", false},
        {"host.example.com", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(LooksLikeIpAddress(text), expected) << text;
}

} // namespace
