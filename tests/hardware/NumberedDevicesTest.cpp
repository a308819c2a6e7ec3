// Numbered devices: numbers in order of connection, kept by the others when one leaves,
// empty slots selecting nothing.
#include "hardware/NumberedDevices.h"

#include <gtest/gtest.h>

namespace
{

struct Board
{
};

TEST(NumberedDevices, ARemovedDeviceLeavesTheOtherNumbersAsTheyWere)
{
    CNumberedDevices<Board> devices;
    Board a, b, c;
    EXPECT_EQ(devices.Add(&a), 1);
    EXPECT_EQ(devices.Add(&b), 2);
    EXPECT_EQ(devices.Add(&c), 3);
    devices.Remove(&b);
    EXPECT_EQ(devices.Find(1), &a);
    EXPECT_EQ(devices.Find(2), nullptr);
    EXPECT_EQ(devices.Find(3), &c);
    EXPECT_EQ(devices.GetSlotCount(), 3u);
    for (int32_t outside : {-1, 0, 4})
        EXPECT_EQ(devices.Find(outside), nullptr) << outside;
    // Empty slots at the end go with the last device.
    devices.Remove(&c);
    EXPECT_EQ(devices.GetSlotCount(), 1u);
    EXPECT_EQ(devices.Find(1), &a);
}

TEST(NumberedDevices, AddingAgainMovesTheDeviceToTheNextNumber)
{
    CNumberedDevices<Board> devices;
    Board a, b;
    devices.Add(&a);
    devices.Add(&b);
    EXPECT_EQ(devices.Add(&a), 3);
    EXPECT_EQ(devices.Find(1), nullptr);
    EXPECT_EQ(devices.Find(2), &b);
    devices.Remove(&a);
    devices.Remove(&b);
    EXPECT_TRUE(devices.IsEmpty());
    EXPECT_EQ(devices.Add(&b), 1);
}

} // namespace
