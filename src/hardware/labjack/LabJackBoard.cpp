/*
 * Holds the configuration and last values of a U3 board and separates them from the device calls.
 * Setters change the configuration at once and queue a write; TakeDeviceRequest moves the waiting
 * work into a second board object, RunDeviceRequest makes the calls on that object, and
 * TakeDeviceResult brings the outcome back. A handle of 0 means that no device is open, and the
 * setters then do nothing. Each Close raises a count that a request carries along, so results from
 * before it are dropped.
 */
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

// The fixed lines start as analog, and each analog line starts single-ended.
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
    // An empty address asks for the first board found; the "1" only fills the address argument
    // then.
    const bool firstFound = address.empty();
    labjack::Handle handle = 0;
    m_open = m_library->OpenLabJack(labjack::kDeviceU3, labjack::kConnectionUsb,
                                    firstFound ? "1" : address.c_str(), firstFound ? 1 : 0,
                                    &handle) == labjack::kNoError;
    if (!m_open)
        return;
    m_handle = handle;
    // Runs before any queued write, so the pins are reset before something is set on them. A
    // failure marks an error but leaves the board open.
    Check(m_library->ePut(m_handle, labjack::kPutPinConfigurationReset, 0, 0, 0));
}

void CLabJackBoard::RequestOpen(const std::string& address)
{
    // Only notes the address. An empty one is a request too, which is why the member is an
    // optional and not a plain string.
    if (!m_open)
        m_openAddress = address;
}

// Makes no device call. The masks and the timer setup stay as they are; the writes, a waiting open
// and the error are dropped.
void CLabJackBoard::Close()
{
    m_open = false;
    m_error = false;
    m_handle = 0;
    m_writes.clear();
    m_openAddress.reset();
    m_opening = false;
    ++m_closes;
}

void CLabJackBoard::QueueWrite(int key, std::function<void(CLabJackBoard& device)> write)
{
    // Only the latest write of a key is kept, and it moves to the end: DAC 0 to 1 V, DAC 1 to 2 V
    // and DAC 0 to 3 V leaves DAC 1 to 2 V, then DAC 0 to 3 V. The board comes as a parameter
    // because the call runs on the request's object, not on this one.
    m_writes.erase(std::remove_if(m_writes.begin(), m_writes.end(),
                                  [key](const Write& waiting) { return waiting.key == key; }),
                   m_writes.end());
    m_writes.push_back({key, std::move(write)});
}

void CLabJackBoard::Check(long error)
{
    // The error stays set through later successful calls until Close or the result of a new open.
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
        // Whatever the caller passes, the fixed lines stay analog inputs.
        analogMask |= kFixedAnalogLines;
        inputMask |= kFixedAnalogLines;
    }
    m_analogMask = analogMask;
    m_inputMask = inputMask & kAllInputs;
    m_negativeChannels = negativeChannels;
    // Only the analog mask is written to the device. The input mask decides here which lines are
    // read or may be driven, and the negative channels go out with each read.
    QueueWrite(kWriteLineModes,
               [mask = m_analogMask](CLabJackBoard& device)
               {
                   device.Check(device.m_library->ePut(
                       device.m_handle, labjack::kPutAnalogEnablePort, 0, mask, kAnalogLines));
               });
}

std::array<long, 2> CLabJackBoard::EnabledCounters(int counters, bool divisor)
{
    // With a divisor, one counter gives {0, 1}; without it, one gives {1, 0} and two give {1, 1}.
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
    QueueWrite(kWriteTimers,
               [mask = m_analogMask, enabledTimers, enabledCounters, firstLine, clockBase, divisor,
                timerModes = modes, timerValues = values](CLabJackBoard& device) mutable
               {
                   // The taken lines leave the analog mask before the timers are configured on
                   // them. The arrays are the write's own copies, mutable because eTCConfig takes
                   // plain pointers.
                   device.Check(device.m_library->ePut(
                       device.m_handle, labjack::kPutAnalogEnablePort, 0, mask, kAnalogLines));
                   device.Check(device.m_library->eTCConfig(
                       device.m_handle, enabledTimers.data(), enabledCounters.data(), firstLine,
                       clockBase, divisor, timerModes.data(), timerValues.data(), 0, 0));
               });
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

// Adds one request for each line to read, lets a single GoOne carry them all out, then fetches the
// results in the same order. Outputs and timer or counter lines are left out.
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
        // Lines are requested with the differential kind, so this kind can only be the
        // temperature.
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
    // Resets 0 and 1 belong to the timers, 2 and 3 to the counters, the same order as the values
    // below. They are cleared once taken, so each goes out with one read.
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

std::unique_ptr<CLabJackBoard> CLabJackBoard::TakeDeviceRequest(bool read)
{
    const bool open = m_openAddress.has_value();
    // An open goes out without a read, as there is no handle to read from yet.
    read = read && !open && m_handle != 0;
    if (!open && !read && (m_writes.empty() || m_handle == 0))
        return nullptr;
    // The mutex keeps the class from being copied, so the fields are taken over one by one; a new
    // field that the device calls need has to be added here.
    auto copy = std::make_unique<CLabJackBoard>(m_fixedAnalog);
    copy->m_library = m_library;
    copy->m_open = m_open;
    copy->m_handle = m_handle;
    copy->m_negativeChannels = m_negativeChannels;
    copy->m_inputMask = m_inputMask;
    copy->m_analogMask = m_analogMask;
    copy->m_closes = m_closes;
    copy->m_readWanted = read;
    // Swapping leaves the queue empty, so no write is sent twice.
    copy->m_writes.swap(m_writes);
    if (open)
    {
        copy->m_openAddress.swap(m_openAddress);
        m_opening = true;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    copy->m_timers = m_timers;
    copy->m_counters = m_counters;
    copy->m_firstTimerLine = m_firstTimerLine;
    copy->m_divisor = m_divisor;
    // Resets go along only with a read that fetches timers or counters; otherwise they keep
    // waiting here.
    if (read && (m_timers != 0 || m_counters != 0))
    {
        copy->m_resets = m_resets;
        m_resets = {};
    }
    return copy;
}

void CLabJackBoard::RunDeviceRequest()
{
    // The open comes first because the writes need its handle, and the read comes last so that it
    // sees their effect. After a failed open the handle is 0 and nothing more is called.
    if (m_openAddress)
        Open(*m_openAddress);
    if (m_handle == 0)
        return;
    for (Write& write : m_writes)
        write.call(*this);
    if (m_readWanted)
        ReadAll();
}

CLabJackBoard::DeviceResult CLabJackBoard::TakeDeviceResult(const CLabJackBoard& done)
{
    if (done.m_closes != m_closes)
        return DeviceResult::kNone;
    // The request still holds its address after the open, which marks the result as that of an
    // open. A failed one ends the opening state, so a new connect can start.
    if (done.m_openAddress)
    {
        m_opening = false;
        m_library = done.m_library;
        m_open = done.m_open;
        m_handle = done.m_handle;
        m_error = done.m_error;
        return m_open ? DeviceResult::kOpened : DeviceResult::kNone;
    }
    if (m_handle == 0 || done.m_handle != m_handle)
        return DeviceResult::kNone;
    m_error = m_error || done.m_error;
    if (!done.m_readWanted)
        return DeviceResult::kNone;
    m_digital = done.m_digital;
    m_analog = done.m_analog;
    m_temperature = done.m_temperature;
    // Without timers and counters the request read no such values, and its defaults must not
    // replace the ones held here.
    if (done.m_timers != 0 || done.m_counters != 0)
        m_timerCounterValues = done.m_timerCounterValues;
    return DeviceResult::kRead;
}

float CLabJackBoard::GetAnalog(int line) const
{
    // A reading from before a change of configuration is not shown: a line that is no analog input
    // gives 0.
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
    // Limited to 0 to 5 V: 7.2 gives 5 and -1 gives 0. Each channel has a key of its own, so a new
    // value replaces only the waiting one of the same DAC.
    QueueWrite(kWriteDac0 + channel,
               [channel, clamped](CLabJackBoard& device) {
                   device.Check(device.m_library->eDAC(device.m_handle, channel, clamped, 0, 0, 0));
               });
}

void CLabJackBoard::SetDigital(int line, bool state)
{
    // Input lines are refused, so a line has to be configured as an output before it can be
    // driven.
    if (m_handle == 0 || line < 0 || line >= kLines || IsInput(line))
        return;
    QueueWrite(kWriteFirstLine + line, [line, state](CLabJackBoard& device)
               { device.Check(device.m_library->eDO(device.m_handle, line, state ? 1 : 0)); });
}

void CLabJackBoard::RequestResets(const std::array<bool, 4>& resets)
{
    if (m_handle == 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Requests add up until a read takes them: timer 0 and then counter 0 leave {true, false,
    // true, false}.
    for (size_t i = 0; i < resets.size(); ++i)
        m_resets[i] = m_resets[i] || resets[i];
}
