// Serial ports over pseudo-terminals: the port map from a folder of "COM<n>" links, opening,
// the line settings in terminal terms, timed reads that a stop signal ends, and writes.
#include "platform/sys/SerialPort.h"
#include "platform/sys/StopSignal.h"
#include "support/PtyPorts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <termios.h>

namespace
{

using platform::SerialPort;
using platform::SerialSettings;

TEST(SerialPortMap, AFolderOfComLinksNamesThePorts)
{
    // The ports are made out of order so that the sorted list below proves something.
    PtyPorts ports({12, 1, 3});
    // Near misses that must not count as ports: no number, no digits, lower case, a trailing
    // letter and another prefix.
    for (const char* other : {"COM", "COMx", "com4", "COM5a", "LPT2"})
        std::ofstream(ports.Folder() / other) << "";
    // The order is by number; sorted as text, COM12 would come before COM3.
    EXPECT_EQ(platform::ListSerialPorts(), (std::vector<int32_t>{1, 3, 12}));
    EXPECT_EQ(platform::GetSerialPortPath(3), ports.Folder() / "COM3");
    EXPECT_EQ(platform::GetSerialPortPath(2), "");
    // Only "com4" exists, and it does not stand in for COM4.
    EXPECT_EQ(platform::GetSerialPortPath(4), "");
}

TEST(SerialPortMap, OnlyTerminalsOpen)
{
    PtyPorts ports({1});
    // A regular file with a valid port name: it is found by name but refused because it is no
    // terminal. Port 7 below has no entry at all.
    std::ofstream(ports.Folder() / "COM2") << "not a terminal";
    EXPECT_NE(SerialPort::Open(1), nullptr);
    EXPECT_EQ(SerialPort::Open(2), nullptr);
    EXPECT_EQ(SerialPort::Open(7), nullptr);
}

// One row of the table: the settings asked for, whether they are accepted, and the terminal flags
// they must give. Rejected rows leave the flags at their defaults because the tests skip them.
struct SettingsCase
{
    SerialSettings settings;
    bool accepted;
    speed_t speed = B0;
    tcflag_t size = 0;
    tcflag_t parity = 0; // of PARENB, PARODD, CMSPAR
    bool twoStopBits = false;
};

// Settings are speed, stop bit code, parity code and data bits. Stop code 2 gives two stop bits;
// code 1 sets the same flag but is accepted with five data bits and refused with eight. Parity
// codes 0 to 4 give none, odd, even, mark and space. The rejected rows each break one rule: an
// unlisted speed, a stop or parity code out of range, or a size outside 5 to 8.
const SettingsCase kSettingsCases[] = {
    {{9600, 0, 0, 8}, true, B9600, CS8, 0, false},
    {{115200, 2, 2, 7}, true, B115200, CS7, PARENB, true},
    {{19200, 0, 1, 6}, true, B19200, CS6, PARENB | PARODD, false},
    {{300, 1, 3, 5}, true, B300, CS5, PARENB | PARODD | CMSPAR, true},
    {{57600, 0, 4, 8}, true, B57600, CS8, PARENB | CMSPAR, false},
    {{12345, 0, 0, 8}, false},
    {{9600, 1, 0, 8}, false},
    {{9600, 3, 0, 8}, false},
    {{9600, 0, 5, 8}, false},
    {{9600, 0, -1, 8}, false},
    {{9600, 0, 0, 9}, false},
    {{9600, 0, 0, 4}, false},
};

TEST(SerialPortSettings, TheSystemsCodesBecomeTerminalModes)
{
    for (const SettingsCase& entry : kSettingsCases)
    {
        SCOPED_TRACE(entry.settings.baudRate);
        termios mode{};
        // Line editing and echo start switched on, so finding them off at the end shows that the
        // conversion clears them and does not merely leave them unset.
        mode.c_lflag = ICANON | ECHO;
        EXPECT_EQ(platform::SerialSettingsToMode(entry.settings, mode), entry.accepted);
        if (!entry.accepted)
            continue;
        EXPECT_EQ(cfgetospeed(&mode), entry.speed);
        EXPECT_EQ(cfgetispeed(&mode), entry.speed);
        EXPECT_EQ(mode.c_cflag & CSIZE, entry.size);
        EXPECT_EQ(mode.c_cflag & (PARENB | PARODD | CMSPAR), entry.parity);
        EXPECT_EQ((mode.c_cflag & CSTOPB) != 0, entry.twoStopBits);
        EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), 0u);
    }
}

// A pseudo-terminal keeps eight data bits without parity whatever it is asked; the speed,
// the stop bits and raw mode reach the device.
TEST(SerialPortSettings, ConfiguringReachesTheDevice)
{
    PtyPorts ports({1});
    for (const SettingsCase& entry : kSettingsCases)
    {
        SCOPED_TRACE(entry.settings.baudRate);
        std::unique_ptr<SerialPort> port = SerialPort::Open(1);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->Configure(entry.settings), entry.accepted);
        if (!entry.accepted)
            continue;
        // The settings are read back through a separate descriptor on the device, not from the
        // port object. O_NOCTTY keeps the terminal from becoming the controlling terminal of the
        // test process.
        int slave = open(ports.SlavePath(0).c_str(), O_RDWR | O_NOCTTY);
        termios mode{};
        ASSERT_EQ(tcgetattr(slave, &mode), 0);
        close(slave);
        EXPECT_EQ(cfgetospeed(&mode), entry.speed);
        EXPECT_EQ((mode.c_cflag & CSTOPB) != 0, entry.twoStopBits);
        EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), 0u);
    }
}

TEST(SerialPortIo, ReadsWaitBrieflyAndAStopEndsThem)
{
    PtyPorts ports({1});
    std::unique_ptr<SerialPort> port = SerialPort::Open(1);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->Configure({}));
    platform::StopSignal stop;
    uint8_t byte = 0;
    // With no data the read returns by itself after its wait instead of blocking, which lets a
    // caller loop and look at other things.
    EXPECT_EQ(port->ReadByte(byte, stop), SerialPort::ReadResult::kNothing);

    ports.Write(0, {0x41, 0x00});
    EXPECT_EQ(port->ReadByte(byte, stop), SerialPort::ReadResult::kByte);
    EXPECT_EQ(byte, 0x41);
    // A zero byte is data like any other and must not be taken for an empty read.
    EXPECT_EQ(port->ReadByte(byte, stop), SerialPort::ReadResult::kByte);
    EXPECT_EQ(byte, 0x00);

    stop.Set();
    EXPECT_TRUE(stop.IsSet());
    EXPECT_EQ(port->ReadByte(byte, stop), SerialPort::ReadResult::kStopped);
    // The signal stays set after it has ended one read, so later reads stop as well.
    EXPECT_EQ(port->ReadByte(byte, stop), SerialPort::ReadResult::kStopped);
}

TEST(SerialPortIo, WritesReachTheOtherEndAndAClosedPortReadsNothing)
{
    PtyPorts ports({1});
    std::unique_ptr<SerialPort> port = SerialPort::Open(1);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->Configure({}));
    platform::StopSignal stop;
    // Bytes that a terminal in cooked mode could alter: output processing may turn a newline into
    // two characters, and 0xFF and 0 show that all eight bits pass unchanged.
    const uint8_t bytes[] = {'a', '\n', 0xFF, 0};
    EXPECT_TRUE(port->Write(bytes, sizeof bytes, stop));
    EXPECT_EQ(ports.Read(0, 4), (std::vector<uint8_t>{'a', '\n', 0xFF, 0}));

    EXPECT_TRUE(port->Close());
    // After closing, the object still exists but answers each request with failure.
    EXPECT_FALSE(port->CanReadSettings());
    EXPECT_FALSE(port->Configure({}));
}

} // namespace
