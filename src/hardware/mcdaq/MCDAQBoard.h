#pragma once
// One Measurement Computing USB board each: the board number, its configuration (digital
// directions, analog ranges, input mode) and the last values read. A poll turns into the
// library calls that refresh those values, on the caller's thread. Without the library no
// call is made and every poll leaves the result code kBadBoard ("NOBOARD").

#include "hardware/mcdaq/McDaqLibrary.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace mcdaq
{

// The library's numbers.
constexpr int kAuxPort = 1;
constexpr int kFirstPortA = 10;
constexpr int kFirstPortB = 11;
constexpr int kDirectionIn = 2;
constexpr int kDirectionOut = 1;
constexpr int kBoardInfo = 2;
constexpr int kAnalogChannelCountItem = 7;
constexpr int kCounter1 = 1;
constexpr int kLoadRegister1 = 1;
constexpr int kAnalogOutRange = 114;
constexpr int kBip10Volts = 1;
constexpr int kScaleCelsius = 0;
constexpr int kScaleFahrenheit = 1;
constexpr int kScaleKelvin = 2;
constexpr int kScaleVolts = 4;
constexpr int kScaleNone = 5;

constexpr int kChannels = 8;
constexpr int kBits = 16;

using Ranges = std::array<int32_t, kChannels>;
using BitDirections = std::array<uint8_t, 8>;

// The range code of a name among the accepted ones; any other name gives ±10 V.
int32_t RangeCodeOf(std::string_view name, std::initializer_list<std::string_view> accepted);

} // namespace mcdaq

class CMCDAQBoard
{
public:
    CMCDAQBoard() = default;
    CMCDAQBoard(const CMCDAQBoard&) = delete;
    CMCDAQBoard& operator=(const CMCDAQBoard&) = delete;

    // ReadDigital, ReadAnalog, ReadCounter; without library only the result code kBadBoard.
    virtual void Poll();
    // Bits 0 to 15 on the auxiliary port.
    virtual void WriteDigitalBit(int bit, bool value);

    // Stores the mode (telling the library the channel count when it changes), then the ranges.
    void ConfigureAnalog(const mcdaq::Ranges& ranges, bool singleEnded);
    // Channels 0 to 7, even ones only in differential mode.
    bool GetAnalog(int channel, float& value) const;
    bool GetBit(int bit, bool& value) const;

    void SetLibrary(const mcdaq::Library* library) { m_library = library; }
    const mcdaq::Library* GetLibrary() const { return m_library; }

    int32_t m_boardNumber = 0;
    std::array<uint8_t, mcdaq::kBits> m_bits{};
    std::array<float, mcdaq::kChannels> m_analog{};
    uint8_t m_singleEnded = 1;
    mcdaq::Ranges m_ranges = FilledRanges(mcdaq::kBip10Volts);
    int32_t m_counter = 0;
    uint8_t m_resetCounter = 0;
    int32_t m_lastResult = 0;

    static mcdaq::Ranges FilledRanges(int32_t code);

protected:
    ~CMCDAQBoard() = default;

    // The reads of one poll, made only with a library.
    virtual void ReadDigital();
    virtual void ReadAnalog();
    virtual void ReadCounter();

    // Reads channel's range into the value slot through a raw count.
    void ReadConverted(int channel, int slot);
    // The bits of the value into m_bits from the first.
    void StoreBits(uint16_t value, int first);
    // Bit directions as the 1608FS and USB-TEMP set them; true when one changed.
    bool ConfigureBits(mcdaq::BitDirections& current, const mcdaq::BitDirections& wanted);
    // Reads the auxiliary port into bits 0 to 7.
    void ReadAuxPort();

    const mcdaq::Library* m_library = nullptr;
};

class CMCDAQBoard1208FS final : public CMCDAQBoard
{
public:
    void WriteDigitalBit(int bit, bool value) override;

    void Configure(bool portAInput, bool portBInput, bool singleEnded, const mcdaq::Ranges& ranges);
    // Channels 0 and 1, the value limited to 0 to 4095.
    void AnalogOut(int channel, int32_t value);

    std::array<uint8_t, 2> m_portInput{1, 1};

protected:
    void ReadDigital() override;
};

class CMCDAQBoard1608FS final : public CMCDAQBoard
{
public:
    void Configure(const mcdaq::BitDirections& bitInputs, const mcdaq::Ranges& ranges);

    mcdaq::BitDirections m_bitInput{1, 1, 1, 1, 1, 1, 1, 1};

protected:
    void ReadDigital() override;
};

class CMCDAQBoardUSBTEMP final : public CMCDAQBoard
{
public:
    void Configure(const mcdaq::BitDirections& bitInputs, const mcdaq::Ranges& scales,
                   const mcdaq::Ranges& ranges, bool voltageMode);

    mcdaq::BitDirections m_bitInput{1, 1, 1, 1, 1, 1, 1, 1};
    mcdaq::Ranges m_scales{};
    uint8_t m_voltageMode = 0;

protected:
    void ReadDigital() override;
    void ReadAnalog() override;
    // The board has no counter.
    void ReadCounter() override {}
};
