#pragma once
// A LabJack U3 on USB through the UD library: 20 I/O lines (0 to 15 can be analog inputs,
// every line a digital input or output), two timers and two counters on consecutive lines
// from the first timer/counter line, two DACs and the board temperature. ReadAll polls every
// input line and the temperature in one batch, then the timers and counters.
//
// A read waits for the device: the component reads on a copy of the board outside every pass
// (TakeReadRequest) and puts its values in place in a later pass (TakeReadings).

#include "hardware/labjack/UdLibrary.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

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
    // Forgets the device; no library call.
    void Close();
    bool IsOpen() const { return m_open; }
    bool HasError() const { return m_error; }

    void SetLineModes(uint16_t analogMask, uint32_t inputMask,
                      const std::array<uint16_t, kAnalogLines>& negativeChannels);
    // Timer modes and values of the first timers; the divisor flag takes counter 0 away.
    void ConfigureTimers(int timers, int counters, int firstLine, long clockBase, long divisor,
                         const std::array<long, 2>& modes, const std::array<double, 2>& values,
                         bool divisorFlag);
    void ReadAll();
    // A board with this one's device, configuration and reset requests, which it takes: its
    // ReadAll may run on any thread. Null while no device is open.
    std::unique_ptr<CLabJackBoard> TakeReadRequest();
    // The values a copy read, when it read this board's device.
    void TakeReadings(const CLabJackBoard& read);

    // The value of an analog input line; 0 for any other.
    float GetAnalog(int line) const;
    // The state of a digital input line; false for any other.
    bool GetDigital(int line) const;
    // Timer 0, timer 1, counter 0, counter 1.
    int32_t GetTimerCounter(int index) const;
    float GetTemperature() const { return m_temperature; }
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
};
