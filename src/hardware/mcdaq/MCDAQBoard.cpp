/*
 * Polls and configures Measurement Computing boards, keeping the last values in each board object.
 * Poll checks for the library once, then runs the digital, analog and counter steps as virtual
 * calls, so a board type replaces just the steps in which it differs. The steps fill m_bits,
 * m_analog and m_counter, from which GetBit and GetAnalog answer without touching the hardware.
 * Directions and input mode are sent to the library when they differ from the stored ones; ranges
 * and scales are merely stored, because they travel with each read.
 */
#include "hardware/mcdaq/MCDAQBoard.h"

#include <algorithm>

namespace mcdaq
{

namespace
{

struct RangeName
{
    std::string_view name;
    int32_t code;
};

constexpr RangeName kRangeNames[] = {
    {"BIP20VOLTS", 15},   {"BIP10VOLTS", 1},   {"BIP5VOLTS", 0},
    {"BIP4VOLTS", 16},    {"BIP2PT5VOLTS", 2}, {"BIP2VOLTS", 14},
    {"BIP1PT25VOLTS", 3}, {"BIP1VOLTS", 4},    {"BIPPT5VOLTS", 6},
};

} // namespace

// The accepted list is checked before the table, so a name that has a code but is not accepted
// still falls back. With only "BIP10VOLTS" accepted, "BIP5VOLTS" gives 1 rather than 0.
int32_t RangeCodeOf(std::string_view name, std::initializer_list<std::string_view> accepted)
{
    if (std::find(accepted.begin(), accepted.end(), name) == accepted.end())
        return kBip10Volts;
    for (const RangeName& row : kRangeNames)
        if (row.name == name)
            return row.code;
    return kBip10Volts;
}

} // namespace mcdaq

using namespace mcdaq;

Ranges CMCDAQBoard::FilledRanges(int32_t code)
{
    Ranges ranges;
    ranges.fill(code);
    return ranges;
}

void CMCDAQBoard::Poll()
{
    // The read steps use m_library without a check of their own, so this test has to come first.
    // The values of the previous poll stay in place.
    if (m_library == nullptr)
    {
        m_lastResult = kBadBoard;
        return;
    }
    ReadDigital();
    ReadAnalog();
    ReadCounter();
}

void CMCDAQBoard::ReadDigital() {}

void CMCDAQBoard::ReadConverted(int channel, int slot)
{
    // Starts at 0 so that the conversion has a defined count even if the read stores none.
    uint16_t raw = 0;
    m_lastResult = m_library->cbAIn(m_boardNumber, channel, m_ranges[channel], &raw);
    // The conversion runs whatever the read answered.
    m_library->cbToEngUnits(m_boardNumber, m_ranges[channel], raw, &m_analog[slot]);
}

void CMCDAQBoard::ReadAnalog()
{
    if (m_singleEnded)
    {
        for (int channel = 0; channel < kChannels; ++channel)
            ReadConverted(channel, channel);
        return;
    }
    // Differential channel c lands in slot 2c; the odd slots keep their values.
    for (int channel = 0; channel < kChannels / 2; ++channel)
        ReadConverted(channel, 2 * channel);
}

void CMCDAQBoard::ReadCounter()
{
    // A reset request is used up by one poll, which reports 0 and skips the read; the next poll
    // reads the counter again.
    if (m_resetCounter)
    {
        m_resetCounter = 0;
        m_counter = 0;
        m_library->cbCLoad(m_boardNumber, kLoadRegister1, 0);
        return;
    }
    uint16_t count = 0;
    m_library->cbCIn(m_boardNumber, kCounter1, &count);
    m_counter = count;
}

void CMCDAQBoard::WriteDigitalBit(int bit, bool value)
{
    if (m_library != nullptr && bit >= 0 && bit < kBits)
        m_library->cbDBitOut(m_boardNumber, kAuxPort, bit, value ? 1 : 0);
}

void CMCDAQBoard::ConfigureAnalog(const Ranges& ranges, bool singleEnded)
{
    if (singleEnded != (m_singleEnded != 0))
    {
        m_singleEnded = singleEnded ? 1 : 0;
        if (m_library != nullptr)
            m_library->cbSetConfig(kBoardInfo, m_boardNumber, 0, kAnalogChannelCountItem,
                                   singleEnded ? kChannels : kChannels / 2);
    }
    m_ranges = ranges;
}

bool CMCDAQBoard::GetAnalog(int channel, float& value) const
{
    // In differential mode channel 2 gives the value of differential channel 1, while channel 3 is
    // refused. A refusal leaves value unchanged.
    if (channel < 0 || channel >= kChannels || (!m_singleEnded && channel % 2 != 0))
        return false;
    value = m_analog[channel];
    return true;
}

bool CMCDAQBoard::GetBit(int bit, bool& value) const
{
    if (bit < 0 || bit >= kBits)
        return false;
    value = m_bits[bit] != 0;
    return true;
}

void CMCDAQBoard::StoreBits(uint16_t value, int first)
{
    // With value 0x05 and first 8, bits 8 and 10 become 1 and the others from 9 to 15 become 0.
    // First must not exceed 8.
    for (int bit = 0; bit < 8; ++bit)
        m_bits[first + bit] = (value >> bit) & 1;
}

bool CMCDAQBoard::ConfigureBits(BitDirections& current, const BitDirections& wanted)
{
    bool changed = false;
    for (int bit = 0; bit < int(current.size()); ++bit)
    {
        if (current[bit] == wanted[bit])
            continue;
        changed = true;
        current[bit] = wanted[bit];
        if (m_library != nullptr)
            m_lastResult = m_library->cbDConfigBit(m_boardNumber, kAuxPort, bit,
                                                   wanted[bit] ? kDirectionIn : kDirectionOut);
    }
    return changed;
}

void CMCDAQBoard::ReadAuxPort()
{
    uint16_t value = 0;
    m_lastResult = m_library->cbDIn(m_boardNumber, kAuxPort, &value);
    StoreBits(value, 0);
}

void CMCDAQBoard1208FS::ReadDigital()
{
    const int ports[] = {kFirstPortA, kFirstPortB};
    for (int port = 0; port < 2; ++port)
    {
        // An output port is not read back; Configure zeroes its bits when it turns the port to
        // output.
        if (!m_portInput[port])
            continue;
        uint16_t value = 0;
        m_lastResult = m_library->cbDIn(m_boardNumber, ports[port], &value);
        StoreBits(value, 8 * port);
    }
}

void CMCDAQBoard1208FS::WriteDigitalBit(int bit, bool value)
{
    // The range tests must stand before m_portInput[bit / 8], which they keep within its two
    // entries. Bit 11 belongs to port B and is dropped while that port is an input.
    if (m_library == nullptr || bit < 0 || bit >= kBits || m_portInput[bit / 8])
        return;
    // The library numbers the bits of port B on from port A.
    m_library->cbDBitOut(m_boardNumber, kFirstPortA, bit, value ? 1 : 0);
}

void CMCDAQBoard1208FS::Configure(bool portAInput, bool portBInput, bool singleEnded,
                                  const Ranges& ranges)
{
    const bool wanted[] = {portAInput, portBInput};
    const int ports[] = {kFirstPortA, kFirstPortB};
    for (int port = 0; port < 2; ++port)
    {
        if ((m_portInput[port] != 0) == wanted[port])
            continue;
        m_portInput[port] = wanted[port] ? 1 : 0;
        if (m_library != nullptr)
            m_library->cbDConfigPort(m_boardNumber, ports[port],
                                     wanted[port] ? kDirectionIn : kDirectionOut);
        if (!wanted[port])
            std::fill_n(m_bits.begin() + 8 * port, 8, uint8_t{0});
    }
    ConfigureAnalog(ranges, singleEnded);
}

void CMCDAQBoard1208FS::AnalogOut(int channel, int32_t value)
{
    if (m_library == nullptr || channel < 0 || channel > 1)
        return;
    // Limited before the narrowing, since the cast alone would wrap: -1 becomes 0 here, not 65535.
    m_library->cbAOut(m_boardNumber, channel, kAnalogOutRange,
                      static_cast<uint16_t>(std::clamp(value, 0, 4095)));
}

void CMCDAQBoard1608FS::ReadDigital()
{
    ReadAuxPort();
}

void CMCDAQBoard1608FS::Configure(const BitDirections& bitInputs, const Ranges& ranges)
{
    ConfigureBits(m_bitInput, bitInputs);
    // Passing the stored mode back means ConfigureAnalog finds no change and just replaces the
    // ranges.
    ConfigureAnalog(ranges, m_singleEnded != 0);
}

void CMCDAQBoardUSBTEMP::ReadDigital()
{
    ReadAuxPort();
}

void CMCDAQBoardUSBTEMP::ReadAnalog()
{
    for (int channel = 0; channel < kChannels; ++channel)
    {
        // In voltage mode channels 4 to 7 are read with their range, while channels 0 to 3 stay
        // temperatures with their scale. Both calls deliver a float, so no raw count is converted.
        if (m_voltageMode && channel >= 4)
            m_lastResult =
                m_library->cbVIn(m_boardNumber, channel, m_ranges[channel], &m_analog[channel], 0);
        else
            m_lastResult =
                m_library->cbTIn(m_boardNumber, channel, m_scales[channel], &m_analog[channel], 0);
    }
}

void CMCDAQBoardUSBTEMP::Configure(const BitDirections& bitInputs, const Ranges& scales,
                                   const Ranges& ranges, bool voltageMode)
{
    ConfigureBits(m_bitInput, bitInputs);
    m_ranges = ranges;
    m_scales = scales;
    m_voltageMode = voltageMode ? 1 : 0;
}
