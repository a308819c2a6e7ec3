/*
 * Maps port numbers to terminal device paths and moves raw bytes over an opened device within time
 * limits. The map is built afresh from directory listings on every lookup, so a number can stand
 * for another device once one is added or removed. Open gives a non-blocking descriptor, Configure
 * sets its line mode, and ReadByte and Write poll it together with the descriptor of a StopSignal,
 * so another thread can end their wait. m_descriptor is -1 once closed and has no lock, so Close
 * belongs after the last read or write has returned.
 */
#include "platform/sys/SerialPort.h"

#include "platform/sys/StopSignal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform
{

namespace
{

// The device families of the default map, in numbering order.
constexpr const char* kSerialFamilies[] = {"ttyS", "ttyUSB", "ttyACM"};
constexpr const char* kTtyClassFolder = "/sys/class/tty/";
constexpr const char* kPortEntryPrefix = "COM";

struct BaudRate
{
    int32_t rate;
    speed_t speed;
};

constexpr BaudRate kBaudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// The number after the prefix when the whole name is the prefix and decimal digits.
bool ParseNumberedName(const std::string& name, const char* prefix, int32_t& number)
{
    size_t length = std::strlen(prefix);
    // At most nine digits are taken, so the number stays within int32_t (999999999 at the
    // largest). "COM12" gives 12 and "COM07" gives 7, while "COM" alone and "COM1a" fail.
    if (name.size() <= length || name.size() > length + 9 || name.compare(0, length, prefix) != 0)
        return false;
    number = 0;
    for (size_t at = length; at < name.size(); ++at)
    {
        if (name[at] < '0' || name[at] > '9')
            return false;
        number = number * 10 + (name[at] - '0');
    }
    return true;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// A ttyS device is a port only when a UART answers behind it (its type is not 0, unknown).
bool HasUart(const std::string& name)
{
    std::ifstream type(kTtyClassFolder + name + "/type");
    int value = 0;
    // A missing or unreadable type file fails the extraction and so counts as no UART.
    return type >> value && value != 0;
}

// Port number to device path, ascending by number.
std::vector<std::pair<int32_t, std::string>> PortMap()
{
    std::vector<std::pair<int32_t, std::string>> ports;
    const char* folder = std::getenv(kSerialPortFolderVariable);
    // A folder named here replaces the default map altogether, even when it holds no matching
    // entry; an empty variable counts as unset.
    if (folder != nullptr && *folder != '\0')
    {
        for (const std::string& name : FolderEntries(folder))
        {
            int32_t number = 0;
            if (ParseNumberedName(name, kPortEntryPrefix, number))
                ports.emplace_back(number, std::string(folder) + "/" + name);
        }
        std::sort(ports.begin(), ports.end());
        return ports;
    }
    std::vector<std::string> names = FolderEntries(kTtyClassFolder);
    for (const char* family : kSerialFamilies)
    {
        std::vector<std::pair<int32_t, std::string>> devices;
        for (const std::string& name : names)
        {
            int32_t number = 0;
            if (ParseNumberedName(name, family, number) &&
                (std::strcmp(family, "ttyS") != 0 || HasUart(name)))
                devices.emplace_back(number, "/dev/" + name);
        }
        std::sort(devices.begin(), devices.end());
        // Numbering runs on across the families: with ttyS0 and ttyS4 (both with UARTs) and
        // ttyUSB0 present, the ports are 1, 2 and 3.
        for (auto& device : devices)
            ports.emplace_back(static_cast<int32_t>(ports.size()) + 1, std::move(device.second));
    }
    return ports;
}

bool SetDataBits(termios& mode, int32_t dataBits)
{
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    if (dataBits < 5 || dataBits > 8)
        return false;
    mode.c_cflag = (mode.c_cflag & ~CSIZE) | kSizes[dataBits - 5];
    return true;
}

bool SetParity(termios& mode, int32_t parityCode)
{
    // Mark and space parity are the odd and even flags over a stuck parity bit.
    static constexpr tcflag_t kParities[] = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD,
                                             PARENB | CMSPAR};
    if (parityCode < 0 || parityCode > 4)
        return false;
    mode.c_cflag = (mode.c_cflag & ~(PARENB | PARODD | CMSPAR)) | kParities[parityCode];
    return true;
}

bool SetStopBits(termios& mode, int32_t stopBitsCode, int32_t dataBits)
{
    // A UART with five data bits sends one and a half stop bits for the two-stop-bit flag.
    if (stopBitsCode == 0)
        mode.c_cflag &= ~CSTOPB;
    else if (stopBitsCode == 2 || (stopBitsCode == 1 && dataBits == 5))
        mode.c_cflag |= CSTOPB;
    else
        return false;
    return true;
}

bool SetBaudRate(termios& mode, int32_t rate)
{
    for (const BaudRate& entry : kBaudRates)
        if (entry.rate == rate)
            return cfsetispeed(&mode, entry.speed) == 0 && cfsetospeed(&mode, entry.speed) == 0;
    return false;
}

int ElapsedMilliseconds(std::chrono::steady_clock::time_point since)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - since)
                                .count());
}

} // namespace

bool SerialSettingsToMode(const SerialSettings& settings, termios& mode)
{
    // cfmakeraw also sets eight data bits and clears the parity flag, so it has to run before the
    // setters below.
    cfmakeraw(&mode);
    // CLOCAL disregards the modem control lines, so no carrier signal is needed; CREAD turns the
    // receiver on.
    mode.c_cflag |= CLOCAL | CREAD;
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    // The first refused setting ends the chain and leaves mode partly changed, so mode is usable
    // only on true.
    return SetBaudRate(mode, settings.baudRate) && SetDataBits(mode, settings.dataBits) &&
           SetParity(mode, settings.parityCode) &&
           SetStopBits(mode, settings.stopBitsCode, settings.dataBits);
}

std::vector<int32_t> ListSerialPorts()
{
    std::vector<int32_t> numbers;
    for (const auto& port : PortMap())
        numbers.push_back(port.first);
    return numbers;
}

std::string GetSerialPortPath(int32_t number)
{
    // Two folder entries can share a number: "COM07" and "COM7" are both 7, and the sorted map
    // puts "COM07" first, so it wins.
    for (const auto& port : PortMap())
        if (port.first == number)
            return port.second;
    return {};
}

std::unique_ptr<SerialPort> SerialPort::Open(int32_t number)
{
    std::string path = GetSerialPortPath(number);
    if (path.empty())
        return nullptr;
    // O_NONBLOCK keeps open from waiting for a carrier and leaves all waiting to poll; O_NOCTTY
    // keeps the device from becoming the process's controlling terminal.
    int descriptor = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    std::unique_ptr<SerialPort> port(new SerialPort(descriptor));
    // Returning null here destroys port, whose destructor closes the descriptor.
    if (!port->CanReadSettings())
        return nullptr;
    return port;
}

SerialPort::~SerialPort()
{
    Close();
}

bool SerialPort::CanReadSettings() const
{
    termios mode{};
    return m_descriptor >= 0 && tcgetattr(m_descriptor, &mode) == 0;
}

bool SerialPort::Configure(const SerialSettings& settings)
{
    termios mode{};
    if (m_descriptor < 0 || tcgetattr(m_descriptor, &mode) != 0)
        return false;
    if (!SerialSettingsToMode(settings, mode))
        return false;
    return tcsetattr(m_descriptor, TCSANOW, &mode) == 0;
}

SerialPort::ReadResult SerialPort::ReadByte(uint8_t& byte, const StopSignal& stop)
{
    auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        // The time left is worked out again on each pass, so an interrupted poll or an empty read
        // does not extend the limit: after 4 of the 10 ms, the next poll waits 6 at most.
        int left = kReadTimeoutMilliseconds - ElapsedMilliseconds(start);
        if (left <= 0)
            return ReadResult::kNothing;
        pollfd entries[2] = {{stop.GetDescriptor(), POLLIN, 0}, {m_descriptor, POLLIN, 0}};
        // A device that hangs up stays ready without data: then only the signal is waited on.
        bool hungUp = false;
        int ready = poll(entries, 2, left);
        if (ready < 0 && errno != EINTR)
            return ReadResult::kNothing;
        // The signal is looked at first, so a stop wins over a byte that is ready, and that byte
        // stays unread.
        if (entries[0].revents & POLLIN)
            return ReadResult::kStopped;
        // Input comes before the hang-up flags, so bytes that arrived before the device went away
        // are still delivered.
        if (entries[1].revents & POLLIN)
        {
            ssize_t count = read(m_descriptor, &byte, 1);
            if (count == 1)
                return ReadResult::kByte;
            hungUp = count == 0 || (errno != EAGAIN && errno != EINTR);
        }
        else if (entries[1].revents & (POLLHUP | POLLERR | POLLNVAL))
            hungUp = true;
        if (hungUp)
        {
            // Sitting out the remaining time keeps a caller that reads in a loop from spinning on
            // a dead device. The floor of 0 matters because a negative time-out makes poll wait
            // without end.
            left = std::max(0, kReadTimeoutMilliseconds - ElapsedMilliseconds(start));
            return poll(entries, 1, left) > 0 ? ReadResult::kStopped : ReadResult::kNothing;
        }
    }
}

bool SerialPort::Write(const uint8_t* bytes, size_t count, const StopSignal& stop)
{
    auto start = std::chrono::steady_clock::now();
    // The limit covers the whole buffer: 100 bytes get 100 * 60 + 10 = 6010 ms.
    const int64_t limit =
        static_cast<int64_t>(count) * kWriteMillisecondsPerByte + kWriteExtraMilliseconds;
    size_t written = 0;
    while (written < count)
    {
        ssize_t result = write(m_descriptor, bytes + written, count - written);
        if (result > 0)
        {
            written += static_cast<size_t>(result);
            continue;
        }
        if (result < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        int64_t left = limit - ElapsedMilliseconds(start);
        if (left <= 0)
            return false;
        pollfd entries[2] = {{stop.GetDescriptor(), POLLIN, 0}, {m_descriptor, POLLOUT, 0}};
        if (poll(entries, 2, static_cast<int>(left)) < 0 && errno != EINTR)
            return false;
        if ((entries[0].revents & POLLIN) || (entries[1].revents & (POLLERR | POLLNVAL)))
            return false;
    }
    // The device has accepted every byte, though some may still be waiting to go out on the line.
    return true;
}

bool SerialPort::Close()
{
    if (m_descriptor < 0)
        return true;
    int descriptor = m_descriptor;
    // Cleared before closing, so a second Close or the destructor finds nothing to do even when
    // close reports an error.
    m_descriptor = -1;
    // Unsent output is dropped: closing a terminal otherwise waits for it to drain, up to half
    // a minute on a slow or stalled line.
    tcflush(descriptor, TCOFLUSH);
    return close(descriptor) == 0;
}

} // namespace platform
