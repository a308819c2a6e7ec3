#pragma once
// Serial ports on terminal devices, known by the numbers the system gives its ports. One map
// turns numbers into device paths: when VELMORANT_SERIAL_PORTS names a folder, its entries
// "COM<n>" (links to terminal devices) are the ports n; otherwise the serial devices present
// are numbered from 1, the ttyS devices with a UART first, then ttyUSB, then ttyACM, each
// family by its own number.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct termios;

namespace platform
{

class StopSignal;

// The folder variable of the port map.
constexpr const char* kSerialPortFolderVariable = "VELMORANT_SERIAL_PORTS";

// A port's line settings in the system's codes: stop bits 0 one, 1 one and a half (five data
// bits only), 2 two; parity 0 none, 1 odd, 2 even, 3 mark, 4 space; data bits 5 to 8.
struct SerialSettings
{
    int32_t baudRate = 9600;
    int32_t stopBitsCode = 0;
    int32_t parityCode = 0;
    int32_t dataBits = 8;
};

// Puts the settings into a raw terminal mode; false when a value has no terminal equivalent
// (a baud rate outside the terminal's table among them).
bool SerialSettingsToMode(const SerialSettings& settings, termios& mode);

// The numbers of the ports present, ascending.
std::vector<int32_t> ListSerialPorts();
// The device path of the port; empty when the map has no such port.
std::string GetSerialPortPath(int32_t number);

class SerialPort
{
public:
    enum class ReadResult
    {
        kByte,    // one byte was read
        kNothing, // none came within the read time-out
        kStopped, // the stop signal is set
    };

    // How long a read waits for a byte, and a write for each byte and in all beyond them.
    static constexpr int kReadTimeoutMilliseconds = 10;
    static constexpr int kWriteMillisecondsPerByte = 60;
    static constexpr int kWriteExtraMilliseconds = 10;

    // Opens the port for reading and writing; null when it is absent or not a terminal.
    static std::unique_ptr<SerialPort> Open(int32_t number);
    // Closes the device when it is still open.
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Whether the device still answers for its settings.
    bool CanReadSettings() const;
    // Raw mode with the settings; false when a value has no terminal equivalent (a baud rate
    // outside the terminal's table among them) or the device refuses it.
    bool Configure(const SerialSettings& settings);
    // Waits for one byte within the read time-out, or until stop is set.
    ReadResult ReadByte(uint8_t& byte, const StopSignal& stop);
    // Writes every byte within the write time-out; false on a failure, a time-out or a stop.
    bool Write(const uint8_t* bytes, size_t count, const StopSignal& stop);
    // Closes the device; false when closing failed.
    bool Close();

private:
    explicit SerialPort(int descriptor) : m_descriptor(descriptor) {}

    int m_descriptor;
};

} // namespace platform
