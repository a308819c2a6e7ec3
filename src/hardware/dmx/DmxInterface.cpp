#include "hardware/dmx/DmxInterface.h"

#include "platform/sys/NativeThread.h"

#include <chrono>

namespace
{

// The DMX start code of dimmer data, sent before the channels of every frame.
constexpr uint8_t kStartCode = 0;
// 3 MHz / (12 + 0) = 250000 baud.
constexpr uint16_t kDmxDivisor = 12;

} // namespace

CDmxInterface::CDmxInterface(platform::IClock& settleClock) : m_settleClock(settleClock) {}

CDmxInterface::~CDmxInterface()
{
    Close();
}

int CDmxInterface::OpenUnlessClosed(int deviceIndex, uint32_t closes)
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    if (m_closes.load() != closes)
        return 0;
    if (IsOpen())
        return 1;
    const ftdi::Library* library = ftdi::LibraryIfPresent();
    if (library == nullptr)
        return 0;
    ftdi::Handle handle = nullptr;
    if (library->FT_Open(deviceIndex, &handle) != ftdi::kOk || handle == nullptr)
        return 0;

    int failure = 0;
    if (library->FT_ResetDevice(handle) != ftdi::kOk)
        failure = -1;
    else if (library->FT_SetDivisor(handle, kDmxDivisor) != ftdi::kOk)
        failure = -2;
    else if (library->FT_SetDataCharacteristics(handle, ftdi::kBits8, ftdi::kStopBits2,
                                                ftdi::kParityNone) != ftdi::kOk)
        failure = -3;
    else if (library->FT_SetFlowControl(handle, ftdi::kFlowNone, 0, 0) != ftdi::kOk)
        failure = -4;
    if (failure != 0)
    {
        // A device left open here could never be closed again.
        library->FT_Close(handle);
        return failure;
    }
    library->FT_ClrRts(handle);
    library->FT_Purge(handle, ftdi::kPurgeReceive | ftdi::kPurgeTransmit);
    // The line settles; a close meanwhile ends the open.
    constexpr uint32_t kSettleStep = 10;
    for (uint32_t waited = 0; waited < kSettleMilliseconds && m_closes.load() == closes;
         waited += kSettleStep)
        m_settleClock.Wait(kSettleStep);
    if (m_closes.load() != closes)
    {
        library->FT_Close(handle);
        return 0;
    }

    m_library = library;
    m_handle = handle;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
    }
    m_sender = platform::StartNamedThread("vlm-dmx",
                                          [this, library, handle] { SendFrames(library, handle); });
    return 1;
}

void CDmxInterface::Close()
{
    m_closes.fetch_add(1);
    std::lock_guard<std::mutex> life(m_lifeMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // The device is closed only once no frame is being written to it.
    if (m_sender.joinable())
        m_sender.join();
    if (ftdi::Handle handle = m_handle.exchange(nullptr))
        m_library->FT_Close(handle);
}

void CDmxInterface::SetChannels(const Frame& channels)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels = channels;
}

void CDmxInterface::SendFrames(const ftdi::Library* library, ftdi::Handle handle)
{
    // Frames stay regular when the system lets the sender run ahead of ordinary threads; it
    // sends them at its own priority otherwise.
    platform::SetCurrentThreadPriority(platform::ThreadPriority::TimeCritical);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop)
    {
        const Frame frame = m_channels;
        lock.unlock();
        // The statuses are not looked at: a frame that fails is simply sent again.
        uint32_t written = 0;
        library->FT_SetBreakOn(handle);
        library->FT_SetBreakOff(handle);
        library->FT_Write(handle, &kStartCode, 1, &written);
        library->FT_Write(handle, frame.data(), static_cast<uint32_t>(frame.size()), &written);
        lock.lock();
        m_wake.wait_for(lock, std::chrono::milliseconds(kFramePauseMilliseconds),
                        [this] { return m_stop; });
    }
}
