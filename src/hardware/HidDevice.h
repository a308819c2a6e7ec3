#pragma once
// The channel to one USB HID device with plain 65-byte reports: byte 0 the report id (0), the
// rest the report. Above the channel reports travel as hexadecimal digit pairs without the id
// byte. While open, one reader thread sends the oldest queued report and then waits for the
// device's next report, so that a device answering each report with one drives the channel in
// strict turns; its pass count stops growing while a device keeps silent.
//
// The open, lost and awaiting-reply flags are shared by the reader thread and its owner;
// writing needs the awaiting-reply flag clear and takes it, so that of two writers racing
// each other one is refused.

#include "graph/Inst.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform
{
class IHidConnection;
}

class CHidDevice
{
public:
    static constexpr size_t kReportSize = 65;
    // Characters of a report text that are sent: two a report byte.
    static constexpr size_t kMaxReportText = 2 * (kReportSize - 1);
    // How long the reader thread waits for a report before it looks for a stop.
    static constexpr int kReadWaitMilliseconds = 10;
    // The most reports that wait to be sent; past it the oldest goes, as a device that replies
    // slower than a source changes would otherwise let the queue grow without end.
    static constexpr size_t kMaxQueuedReports = 256;

    CHidDevice();
    // Closes the device.
    ~CHidDevice();
    CHidDevice(const CHidDevice&) = delete;
    CHidDevice& operator=(const CHidDevice&) = delete;

    // Lists the devices that open, each with its product, maker and hardware id (lower case,
    // from "vid_" on, or whole without it; a device without one is left out). Without the HID
    // library the list is empty and its message shows (once).
    void Enumerate(CInst::StringArray& products, CInst::StringArray& makers,
                   CInst::StringArray& hardwareIds);
    // Opens the device at the list position; false when the position is not in the list.
    bool Open(int32_t position);
    // Opens when closed and starts the reader thread; answers whether the device is open.
    bool Start(int32_t position);
    // Stops and joins the reader thread, closes the device, clears the flags, the last
    // report and the send queue.
    void Close();
    void CloseIfLost();
    // Marks the device lost: the owner closes it on its next tick.
    void MarkLost() { m_lost.store(true, std::memory_order_release); }
    // Queues the text's part that a report carries; the oldest queued text goes past the
    // queue's bound, so the newest is never refused.
    void QueueReport(const std::string& text);
    // Removes every queued text that contains the text.
    void CancelQueued(const std::string& text);
    // Writes the text as one report. Refused when the device is not open or a reply is
    // awaited; a lost device is closed first.
    bool WriteReport(const std::string& text);
    // Writes the oldest queued text on the connection; dropped when refused.
    void SendNextQueued(platform::IHidConnection& connection);
    std::string GetLastReport() const;
    int32_t GetLoopCount() const;

    bool IsOpen() const { return m_open.load(std::memory_order_acquire); }
    bool IsLost() const { return m_lost.load(std::memory_order_acquire); }
    bool IsAwaitingReply() const { return m_awaitingReply.load(std::memory_order_acquire); }
    size_t GetDeviceCount() const { return m_positions.size(); }

private:
    void Run(platform::IHidConnection& connection);
    // The report, when the device is open and no reply is awaited.
    bool Write(platform::IHidConnection& connection, const std::string& text);
    // Waits for one report; false when the device failed or the channel stops.
    bool ReadReport(platform::IHidConnection& connection);
    std::shared_ptr<platform::IHidConnection> GetConnection();

    std::thread m_reader;
    std::shared_ptr<platform::IHidConnection> m_connection;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_stopping{false};
    // The device path of each list position.
    std::vector<std::string> m_positions;
    std::atomic<bool> m_awaitingReply{false};
    mutable std::mutex m_reportLock;
    std::mutex m_queueLock;
    // Guards the connection's replacement and copies, never a device call.
    std::mutex m_connectionLock;
    std::deque<std::string> m_sendQueue;
    std::string m_lastReport;
    std::atomic<int32_t> m_loopCount{0};
};
