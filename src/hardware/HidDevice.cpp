/*
 * Runs the channel to one HID device: listing fixes the positions that opening takes, and starting
 * hands the open connection to a reader thread. That thread alternates between sending one queued
 * text and waiting for a report, which it stores as hexadecimal text. The awaiting-reply flag ties
 * the two directions together: a write takes it and the next report clears it. Closing joins the
 * thread before it resets the shared state, so it belongs to the owner and not to the reader.
 */
#include "hardware/HidDevice.h"

#include "engine/Helpers.h"
#include "hardware/DriverChecks.h"
#include "hardware/HexText.h"
#include "platform/sys/HidDevices.h"
#include "platform/sys/NativeThread.h"

#include <algorithm>
#include <array>

namespace
{

constexpr const char* kHardwareIdStart = "vid_";

// The hardware id from "vid_" on, lower case; the whole text without one.
std::string HardwareIdTail(const std::string& hardwareId)
{
    std::string lower = LowerAscii(hardwareId);
    size_t start = lower.find(kHardwareIdStart);
    return start == std::string::npos ? lower : lower.substr(start);
}

} // namespace

CHidDevice::CHidDevice() = default;

CHidDevice::~CHidDevice()
{
    Close();
}

void CHidDevice::Enumerate(CInst::StringArray& products, CInst::StringArray& makers,
                           CInst::StringArray& hardwareIds)
{
    products.clear();
    makers.clear();
    hardwareIds.clear();
    // Emptied before the library check, so that after a failed listing no old position can still
    // be opened.
    m_positions.clear();
    if (!CheckHidDlls(true, true))
        return;
    platform::IHidBackend& backend = platform::GetHidBackend();
    for (const platform::HidDeviceInfo& device : backend.Enumerate())
    {
        std::string hardwareId = HardwareIdTail(device.hardwareId);
        // A trial open whose result is not kept; it only decides whether the device is listed.
        if (hardwareId.empty() || backend.Open(device.path) == nullptr)
            continue;
        products.push_back(device.product);
        makers.push_back(device.manufacturer);
        hardwareIds.push_back(std::move(hardwareId));
        // Grows in step with the three arrays, so an index into them is also the position that
        // Open takes.
        m_positions.push_back(device.path);
    }
}

bool CHidDevice::Open(int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= m_positions.size())
        return false;
    std::shared_ptr<platform::IHidConnection> connection =
        platform::GetHidBackend().Open(m_positions[static_cast<size_t>(position)]);
    // A device that fails to open still gives true below; IsOpen tells the outcome.
    bool opened = connection != nullptr;
    {
        std::lock_guard lock(m_connectionLock);
        m_connection = std::move(connection);
    }
    m_open.store(opened, std::memory_order_release);
    return true;
}

bool CHidDevice::Start(int32_t position)
{
    if (!IsOpen())
        Open(position);
    std::shared_ptr<platform::IHidConnection> connection = GetConnection();
    if (!IsOpen() || connection == nullptr)
        return false;
    // Close leaves this flag set after joining a reader; without the reset the new thread would
    // end at its first check.
    m_stopping.store(false, std::memory_order_relaxed);
    // The thread holds its own reference, so the connection outlives a replacement of the member
    // while the thread runs.
    m_reader = platform::StartNamedThread("vlm-hid", [this, connection] { Run(*connection); });
    return IsOpen();
}

void CHidDevice::Close()
{
    // A reader that ended by itself after a device failure is still joinable and must be joined
    // too. A waiting one notices the stop after its current read, at most about 10 ms when the
    // device is silent.
    if (m_reader.joinable())
    {
        m_stopping.store(true, std::memory_order_relaxed);
        m_reader.join();
    }
    {
        std::lock_guard lock(m_connectionLock);
        m_connection.reset();
    }
    m_open.store(false, std::memory_order_release);
    m_lost.store(false, std::memory_order_release);
    m_awaitingReply.store(false, std::memory_order_release);
    {
        std::lock_guard lock(m_reportLock);
        m_lastReport.clear();
    }
    std::lock_guard lock(m_queueLock);
    m_sendQueue.clear();
}

void CHidDevice::CloseIfLost()
{
    if (IsLost())
        Close();
}

void CHidDevice::QueueReport(const std::string& text)
{
    std::string sent = text.substr(0, std::min(text.size(), kMaxReportText));
    std::lock_guard lock(m_queueLock);
    m_sendQueue.push_back(std::move(sent));
    while (m_sendQueue.size() > kMaxQueuedReports)
        m_sendQueue.pop_front();
}

void CHidDevice::CancelQueued(const std::string& text)
{
    std::lock_guard lock(m_queueLock);
    std::erase_if(m_sendQueue, [&](const std::string& queued)
                  { return queued.find(text) != std::string::npos; });
}

bool CHidDevice::WriteReport(const std::string& text)
{
    if (IsLost())
        Close();
    std::shared_ptr<platform::IHidConnection> connection = GetConnection();
    return connection != nullptr && Write(*connection, text);
}

bool CHidDevice::Write(platform::IHidConnection& connection, const std::string& text)
{
    bool expected = false;
    // The open check comes first, so a write refused on a closed device does not take the flag.
    if (!IsOpen() ||
        !m_awaitingReply.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return false;
    std::array<uint8_t, kReportSize> report{};
    std::vector<uint8_t> bytes =
        HexTextToBytes(std::string_view(text).substr(0, std::min(text.size(), kMaxReportText)));
    // Byte 0 stays 0 as the report id. The longest text, 128 characters, gives 64 bytes and fills
    // the rest exactly; a shorter one leaves zeros behind it.
    std::copy(bytes.begin(), bytes.end(), report.begin() + 1);
    return connection.Write(report.data(), report.size());
}

void CHidDevice::SendNextQueued(platform::IHidConnection& connection)
{
    std::string text;
    {
        // Held only while the text is taken, so that queueing never waits for the device write.
        std::lock_guard lock(m_queueLock);
        if (m_sendQueue.empty())
            return;
        text = std::move(m_sendQueue.front());
        m_sendQueue.pop_front();
    }
    if (!text.empty())
        Write(connection, text);
}

std::shared_ptr<platform::IHidConnection> CHidDevice::GetConnection()
{
    std::lock_guard lock(m_connectionLock);
    return m_connection;
}

bool CHidDevice::ReadReport(platform::IHidConnection& connection)
{
    // The device's bytes land after the report id byte, which hidapi leaves out for devices
    // that number no reports: the text is every byte the device sent.
    std::array<uint8_t, kReportSize> report{};
    for (;;)
    {
        int count = connection.Read(report.data() + 1, report.size() - 1, kReadWaitMilliseconds);
        if (count < 0)
        {
            // Only marked here: Close joins this very thread, so the owner has to call it.
            m_lost.store(true, std::memory_order_release);
            return false;
        }
        if (count > 0)
        {
            std::string text = BytesToHexText(report.data() + 1, static_cast<size_t>(count));
            {
                std::lock_guard lock(m_reportLock);
                m_lastReport = std::move(text);
            }
            // Cleared after the report is stored: whoever sees the flag clear can already read
            // that reply.
            m_awaitingReply.store(false, std::memory_order_release);
            return true;
        }
        // Reached when a wait ends without data; otherwise the wait repeats, and nothing more is
        // sent from the queue meanwhile.
        if (m_stopping.load(std::memory_order_relaxed))
            return false;
    }
}

void CHidDevice::Run(platform::IHidConnection& connection)
{
    while (!m_stopping.load(std::memory_order_relaxed))
    {
        SendNextQueued(connection);
        if (!ReadReport(connection))
            return;
        // Release: a reader of the count also sees what the loop did before it.
        m_loopCount.fetch_add(1, std::memory_order_release);
    }
}

std::string CHidDevice::GetLastReport() const
{
    std::lock_guard lock(m_reportLock);
    return m_lastReport;
}

int32_t CHidDevice::GetLoopCount() const
{
    return m_loopCount.load(std::memory_order_acquire);
}
