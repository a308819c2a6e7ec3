#include "hardware/labjack/LabJackBoard.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr uint16_t kFixedAnalogLines = 0x000F;
constexpr float kKelvinToCelsius = 273.0f;
constexpr float kDacMaxVolts = 5.0f;

} // namespace

CLabJackBoard::CLabJackBoard(bool fixedAnalog)
    : m_analogMask(fixedAnalog ? kFixedAnalogLines : 0), m_fixedAnalog(fixedAnalog)
{
    m_negativeChannels.fill(kSingleEnded);
}

void CLabJackBoard::Open(const std::string& address)
{
    if (m_open)
        return;
    m_library = labjack::LibraryIfPresent();
    if (m_library == nullptr)
        return;
    const bool firstFound = address.empty();
    labjack::Handle handle = 0;
    m_open = m_library->OpenLabJack(labjack::kDeviceU3, labjack::kConnectionUsb,
                                    firstFound ? "1" : address.c_str(), firstFound ? 1 : 0,
                                    &handle) == labjack::kNoError;
    if (!m_open)
        return;
    m_handle = handle;
    Check(m_library->ePut(m_handle, labjack::kPutPinConfigurationReset, 0, 0, 0));
}

void CLabJackBoard::Close()
{
    m_open = false;
    m_error = false;
    m_handle = 0;
}

void CLabJackBoard::Check(long error)
{
    if (error != labjack::kNoError)
        m_error = true;
}

void CLabJackBoard::SetLineModes(uint16_t analogMask, uint32_t inputMask,
                                 const std::array<uint16_t, kAnalogLines>& negativeChannels)
{
    if (m_handle == 0)
        return;
    if (m_fixedAnalog)
    {
        analogMask |= kFixedAnalogLines;
        inputMask |= kFixedAnalogLines;
    }
    m_analogMask = analogMask;
    m_inputMask = inputMask & kAllInputs;
    m_negativeChannels = negativeChannels;
    Check(m_library->ePut(m_handle, labjack::kPutAnalogEnablePort, 0, m_analogMask, kAnalogLines));
}

std::array<long, 2> CLabJackBoard::EnabledCounters(int counters, bool divisor)
{
    if (divisor)
        return {0, counters == 1 ? 1 : 0};
    return {counters >= 1 ? 1 : 0, counters >= 2 ? 1 : 0};
}

void CLabJackBoard::ConfigureTimers(int timers, int counters, int firstLine, long clockBase,
                                    long divisor, const std::array<long, 2>& modes,
                                    const std::array<double, 2>& values, bool divisorFlag)
{
    if (m_handle == 0)
        return;
    std::array<long, 2> enabledTimers = {timers >= 1 ? 1 : 0, timers >= 2 ? 1 : 0};
    std::array<long, 2> enabledCounters = EnabledCounters(counters, divisorFlag);
    for (int line = firstLine; line < firstLine + timers + counters; ++line)
        if (line < kAnalogLines)
            m_analogMask &= static_cast<uint16_t>(~(1u << line));
    Check(m_library->ePut(m_handle, labjack::kPutAnalogEnablePort, 0, m_analogMask, kAnalogLines));
    std::array<long, 2> timerModes = modes;
    std::array<double, 2> timerValues = values;
    Check(m_library->eTCConfig(m_handle, enabledTimers.data(), enabledCounters.data(), firstLine,
                               clockBase, divisor, timerModes.data(), timerValues.data(), 0, 0));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timers = timers;
    m_counters = counters;
    m_divisor = divisorFlag;
    m_firstTimerLine = firstLine;
}

bool CLabJackBoard::IsTimerCounterLine(int line) const
{
    return line >= m_firstTimerLine && line < m_firstTimerLine + m_timers + m_counters;
}

bool CLabJackBoard::IsInput(int line) const
{
    return line >= 0 && line < kLines && (m_inputMask & (1u << line)) != 0;
}

bool CLabJackBoard::IsAnalogInput(int line) const
{
    return IsInput(line) && line < kAnalogLines && (m_analogMask & (1u << line)) != 0;
}

void CLabJackBoard::ReadAll()
{
    if (m_handle == 0)
        return;
    struct Request
    {
        long kind;
        long channel;
    };
    std::vector<Request> requests;
    requests.reserve(kLines + 1);
    for (long line = 0; line < kLines; ++line)
    {
        if (IsTimerCounterLine(line) || !IsInput(line))
            continue;
        if (IsAnalogInput(line))
        {
            requests.push_back({labjack::kGetAnalogInputDifferential, line});
            Check(m_library->AddRequest(m_handle, labjack::kGetAnalogInputDifferential, line, 0,
                                        m_negativeChannels[line], 0));
        }
        else
        {
            requests.push_back({labjack::kGetDigitalBit, line});
            Check(m_library->AddRequest(m_handle, labjack::kGetDigitalBit, line, 0, 0, 0));
        }
    }
    requests.push_back({labjack::kGetAnalogInput, labjack::kTemperatureChannel});
    Check(m_library->AddRequest(m_handle, labjack::kGetAnalogInput, labjack::kTemperatureChannel, 0,
                                0, 0));
    Check(m_library->GoOne(m_handle));
    for (const Request& request : requests)
    {
        double value = 0;
        Check(m_library->GetResult(m_handle, request.kind, request.channel, &value));
        if (request.kind == labjack::kGetAnalogInput)
            m_temperature = static_cast<float>(value) - kKelvinToCelsius;
        else if (request.kind == labjack::kGetDigitalBit)
            m_digital[request.channel] = value == 1;
        else
            m_analog[request.channel] = static_cast<float>(value);
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_timers == 0 && m_counters == 0)
        return;
    std::array<long, 2> readTimers = {m_timers >= 1 ? 1 : 0, m_timers >= 2 ? 1 : 0};
    std::array<long, 2> resetTimers = {m_resets[0] ? 1 : 0, m_resets[1] ? 1 : 0};
    std::array<long, 2> readCounters = EnabledCounters(m_counters, m_divisor);
    std::array<long, 2> resetCounters = {m_resets[2] ? 1 : 0, m_resets[3] ? 1 : 0};
    m_resets = {};
    std::array<double, 2> timerValues{};
    std::array<double, 2> counterValues{};
    Check(m_library->eTCValues(m_handle, readTimers.data(), resetTimers.data(), readCounters.data(),
                               resetCounters.data(), timerValues.data(), counterValues.data(), 0,
                               0));
    // Counts of 2^31 and more wrap to negative values, as in the device's 32-bit registers.
    m_timerCounterValues = {
        platform::WrapToInt32(timerValues[0]), platform::WrapToInt32(timerValues[1]),
        platform::WrapToInt32(counterValues[0]), platform::WrapToInt32(counterValues[1])};
}

std::unique_ptr<CLabJackBoard> CLabJackBoard::TakeReadRequest()
{
    if (m_handle == 0)
        return nullptr;
    auto read = std::make_unique<CLabJackBoard>(m_fixedAnalog);
    read->m_library = m_library;
    read->m_open = m_open;
    read->m_handle = m_handle;
    read->m_negativeChannels = m_negativeChannels;
    read->m_inputMask = m_inputMask;
    read->m_analogMask = m_analogMask;
    std::lock_guard<std::mutex> lock(m_mutex);
    read->m_resets = m_resets;
    read->m_timers = m_timers;
    read->m_counters = m_counters;
    read->m_firstTimerLine = m_firstTimerLine;
    read->m_divisor = m_divisor;
    if (m_timers != 0 || m_counters != 0)
        m_resets = {};
    return read;
}

void CLabJackBoard::TakeReadings(const CLabJackBoard& read)
{
    if (m_handle == 0 || read.m_handle != m_handle)
        return;
    m_digital = read.m_digital;
    m_analog = read.m_analog;
    m_temperature = read.m_temperature;
    if (read.m_timers != 0 || read.m_counters != 0)
        m_timerCounterValues = read.m_timerCounterValues;
    m_error = m_error || read.m_error;
}

float CLabJackBoard::GetAnalog(int line) const
{
    return IsAnalogInput(line) ? m_analog[line] : 0.0f;
}

bool CLabJackBoard::GetDigital(int line) const
{
    return IsInput(line) && !IsAnalogInput(line) && m_digital[line];
}

int32_t CLabJackBoard::GetTimerCounter(int index) const
{
    return index >= 0 && index < 4 ? m_timerCounterValues[index] : 0;
}

void CLabJackBoard::SetDac(int channel, float volts)
{
    if (m_handle == 0)
        return;
    // Not-a-number fails the first test and gives 0.
    const float clamped = volts > 0 ? std::min(volts, kDacMaxVolts) : 0.0f;
    Check(m_library->eDAC(m_handle, channel, clamped, 0, 0, 0));
}

void CLabJackBoard::SetDigital(int line, bool state)
{
    if (m_handle == 0 || line < 0 || line >= kLines || IsInput(line))
        return;
    Check(m_library->eDO(m_handle, line, state ? 1 : 0));
}

void CLabJackBoard::RequestResets(const std::array<bool, 4>& resets)
{
    if (m_handle == 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < resets.size(); ++i)
        m_resets[i] = m_resets[i] || resets[i];
}
