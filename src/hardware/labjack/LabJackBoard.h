#pragma once
// A LabJack U3 on USB through the UD library: 20 I/O lines (0 to 15 can be analog inputs,
// every line a digital input or output), two timers and two counters on consecutive lines
// from the first timer/counter line, two DACs and the board temperature. ReadAll polls every
// input line and the temperature in one batch, then the timers and counters.
//
// Every call of the device waits for it: the component's board mirrors the device's
// configuration and records its open and its writes in order; a copy of the board
// (TakeDeviceRequest) makes the calls outside every pass (RunDeviceRequest), the open, the
// writes and a read, and a later pass puts what it did in place (TakeDeviceResult).

#include "hardware/labjack/UdLibrary.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CLabJackBoard
{
public:
    static constexpr int kLines = 20;
    static constexpr int kAnalogLines = 16;
    static constexpr uint32_t kAllInputs = 0xFFFFF;
    static constexpr uint16_t kSingleEnded = 31;

    // fixedAnalog: lines 0 to 3 are analog inputs only.
    explicit CLabJackBoard(bool fixedAnalog);

    // Opens the first U3 found for an empty address, else the one of the address, and resets
    // its pin configuration; nothing when open already.
    void Open(const std::string& address);
    // The next device request opens the address (Open) and this board takes the device when
    // it is back; nothing when open already.
    void RequestOpen(const std::string& address);
    // An open asked for and not yet back.
    bool IsOpening() const { return m_openAddress.has_value() || m_opening; }
    // Forgets the device, the writes not yet sent and an open on its way; no library call.
    void Close();
    bool IsOpen() const { return m_open; }
    bool HasError() const { return m_error; }

    // The line modes, in place at once; the device's write follows with the next request.
    void SetLineModes(uint16_t analogMask, uint32_t inputMask,
                      const std::array<uint16_t, kAnalogLines>& negativeChannels);
    // Timer modes and values of the first timers; the divisor flag takes counter 0 away. In
    // place at once; the device's writes follow with the next request.
    void ConfigureTimers(int timers, int counters, int firstLine, long clockBase, long divisor,
                         const std::array<long, 2>& modes, const std::array<double, 2>& values,
                         bool divisorFlag);
    void ReadAll();
    // A board with this one's device and configuration that carries the open asked for, or
    // the writes made since the last request and, when `read`, a read with the reset requests,
    // which this board gives up: its RunDeviceRequest may run on any thread. Null when there is
    // nothing to do.
    std::unique_ptr<CLabJackBoard> TakeDeviceRequest(bool read);
    // On the copy: the open, the writes in the order they were made, then the read.
    void RunDeviceRequest();
    enum class DeviceResult
    {
        kNone,
        kOpened,
        kRead,
    };
    // What a copy did with this board's device: the device it opened, the values it read, its
    // errors; nothing when this board closed since the copy was made.
    DeviceResult TakeDeviceResult(const CLabJackBoard& done);
    // Whether the copy opens the device, reads it, or writes it.
    bool OpensDevice() const { return m_openAddress.has_value(); }
    bool ReadsDevice() const { return m_readWanted; }

    // The value of an analog input line; 0 for any other.
    float GetAnalog(int line) const;
    // The state of a digital input line; false for any other.
    bool GetDigital(int line) const;
    // Timer 0, timer 1, counter 0, counter 1.
    int32_t GetTimerCounter(int index) const;
    float GetTemperature() const { return m_temperature; }
    // The device's write follows with the next request.
    void SetDac(int channel, float volts);
    void SetDigital(int line, bool state);
    // Timer 0, timer 1, counter 0 and counter 1 reset at the next read where set.
    void RequestResets(const std::array<bool, 4>& resets);

    uint16_t GetAnalogMask() const { return m_analogMask; }
    uint32_t GetInputMask() const { return m_inputMask; }
    const std::array<uint16_t, kAnalogLines>& GetNegativeChannels() const
    {
        return m_negativeChannels;
    }
    bool IsFixedAnalog() const { return m_fixedAnalog; }
    int GetTimerCount() const { return m_timers; }
    int GetCounterCount() const { return m_counters; }
    int GetFirstTimerLine() const { return m_firstTimerLine; }
    bool HasDivisor() const { return m_divisor; }
    // Whether a timer or counter takes the line.
    bool IsTimerCounterLine(int line) const;
    bool IsInput(int line) const;
    bool IsAnalogInput(int line) const;

private:
    // Which counters are enabled: the first ones, or counter 1 alone with the divisor.
    static std::array<long, 2> EnabledCounters(int counters, bool divisor);
    void Check(long error);
    // A write of the device for the next request, in place of one of the same key not yet sent
    // (a later value of a DAC or line, a later configuration), so that the writes waiting stay
    // a few whatever the triggers' pace.
    void QueueWrite(int key, std::function<void(CLabJackBoard& device)> write);
    enum WriteKey
    {
        kWriteLineModes,
        kWriteTimers,
        kWriteDac0,
        kWriteFirstLine = kWriteDac0 + 2,
    };
    struct Write
    {
        int key;
        std::function<void(CLabJackBoard& device)> call;
    };

    const labjack::Library* m_library = nullptr;
    bool m_open = false;
    bool m_error = false;
    labjack::Handle m_handle = 0;
    // Guards the timer setup and the reset requests against the timer read.
    mutable std::mutex m_mutex;
    std::array<bool, 4> m_resets{};
    std::array<bool, kLines> m_digital{};
    std::array<float, kLines> m_analog{};
    float m_temperature = 0;
    std::array<uint16_t, kAnalogLines> m_negativeChannels;
    uint32_t m_inputMask = kAllInputs;
    uint16_t m_analogMask;
    int m_timers = 0;
    int m_counters = 0;
    int m_firstTimerLine = 4;
    std::array<int32_t, 4> m_timerCounterValues{};
    bool m_divisor = false;
    bool m_fixedAnalog;
    // The writes not yet sent; on a copy, those it sends.
    std::vector<Write> m_writes;
    // The open asked for and not yet sent; on a copy, the one it makes.
    std::optional<std::string> m_openAddress;
    // An open sent and not yet back.
    bool m_opening = false;
    // On a copy: it reads the device.
    bool m_readWanted = false;
    // Counts the closes, so that what a copy did before a close is dropped.
    uint32_t m_closes = 0;
};
