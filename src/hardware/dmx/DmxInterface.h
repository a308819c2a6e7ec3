#pragma once
// A DMX512 line on a USB interface with an FTDI chip: opening configures the chip for DMX
// (250000 baud, 8 data bits, 2 stop bits) and starts a sender thread that repeats the current
// 512 channel values as whole frames (break, start code, channels) about every 30 ms until
// closed. The channel values stay across close and open.
//
// An open waits for the device and for the line to settle (a second): it runs outside every
// pass (CInstDMX). A close from any other thread cuts the settling short, and waits only for a
// library call under way.

#include "hardware/dmx/FtdiLibrary.h"
#include "platform/sys/Timer.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CDmxInterface
{
public:
    static constexpr size_t kChannels = 512;
    // The pause after each frame.
    static constexpr uint32_t kFramePauseMilliseconds = 30;
    // How long the line settles after the chip is configured, on the given clock.
    static constexpr uint32_t kSettleMilliseconds = 1000;

    using Frame = std::array<uint8_t, kChannels>;

    explicit CDmxInterface(platform::IClock& settleClock = platform::GetSystemClock());
    ~CDmxInterface();
    CDmxInterface(const CDmxInterface&) = delete;
    CDmxInterface& operator=(const CDmxInterface&) = delete;

    // Opens and configures the device of the library's index and starts sending. Answers 1
    // when open (also when it already was), 0 when the device cannot be opened, -1 to -4 when
    // reset, divisor, data characteristics or flow control fail; a device whose configuration
    // failed is closed again at once.
    int Open(int deviceIndex) { return OpenUnlessClosed(deviceIndex, GetCloseCount()); }
    // Open, unless a close came after the count was read (then 0, and nothing opened).
    int OpenUnlessClosed(int deviceIndex, uint32_t closeCount);
    uint32_t GetCloseCount() const { return m_closes.load(); }
    // Stops the sender (waiting for its frame under way) and closes the device.
    void Close();
    bool IsOpen() const { return m_handle.load() != nullptr; }
    // The values of the next frames; a frame never mixes two updates.
    void SetChannels(const Frame& channels);

private:
    void SendFrames(const ftdi::Library* library, ftdi::Handle handle);

    platform::IClock& m_settleClock;
    // Serialises opens and closes.
    std::mutex m_lifeMutex;
    const ftdi::Library* m_library = nullptr;
    std::atomic<ftdi::Handle> m_handle{nullptr};
    std::thread m_sender;
    // Raised by every close, so that an open under way stops settling.
    std::atomic<uint32_t> m_closes{0};

    // Guards the channels and the stop flag between the caller and the sender.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Frame m_channels{};
    bool m_stop = false;
};
