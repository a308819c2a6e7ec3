#pragma once
// A sensor board at the far end of a pseudo-terminal: a thread reads the host's messages (each
// ends with "#E"), records them as digit pairs, answers "#V" with the board's version and, once
// the host has spoken, sends its input state every few milliseconds, each reply ending with
// "#E". A stalled board reads but sends nothing.

#include "hardware/HexText.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class FakeSerialQuillbox
{
public:
    explicit FakeSerialQuillbox(int master) : m_master(master)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~FakeSerialQuillbox()
    {
        m_stop = true;
        m_thread.join();
    }
    FakeSerialQuillbox(const FakeSerialQuillbox&) = delete;
    FakeSerialQuillbox& operator=(const FakeSerialQuillbox&) = delete;

    // Every message received, as digit pairs without the end marker.
    std::vector<std::string> Messages()
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    // Waits until the messages satisfy the condition; false after the time given.
    bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return condition(m_messages); });
    }
    // The byte of the "B" message the board reports.
    std::atomic<uint8_t> inputs{0};
    std::atomic<bool> stalled{false};

private:
    static constexpr uint8_t kHash = 0x23;
    static constexpr uint8_t kEnd = 0x45;

    void Send(const std::vector<uint8_t>& bytes)
    {
        if (write(m_master, bytes.data(), bytes.size()) < 0)
            return;
    }
    void OnMessage(const std::vector<uint8_t>& message)
    {
        {
            std::lock_guard lock(m_mutex);
            m_messages.push_back(BytesToHexText(message.data(), message.size()));
            m_spoken = true;
        }
        m_changed.notify_all();
        if (!stalled && message == std::vector<uint8_t>{kHash, 'V'})
            Send({kHash, 'V', 1, 2, 4, 0, 0, kHash, kEnd});
    }
    void Run()
    {
        std::vector<uint8_t> pending;
        auto nextState = std::chrono::steady_clock::now();
        while (!m_stop)
        {
            pollfd entry{m_master, POLLIN, 0};
            if (poll(&entry, 1, 2) > 0 && (entry.revents & POLLIN))
            {
                uint8_t buffer[256];
                ssize_t got = read(m_master, buffer, sizeof buffer);
                for (ssize_t at = 0; at < got; ++at)
                {
                    pending.push_back(buffer[at]);
                    size_t size = pending.size();
                    if (size >= 2 && pending[size - 2] == kHash && pending[size - 1] == kEnd)
                    {
                        pending.resize(size - 2);
                        OnMessage(pending);
                        pending.clear();
                    }
                }
            }
            bool spoken = false;
            {
                std::lock_guard lock(m_mutex);
                spoken = m_spoken;
            }
            if (spoken && !stalled && std::chrono::steady_clock::now() >= nextState)
            {
                Send({kHash, 'B', inputs.load(), kHash, kEnd});
                nextState = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
            }
        }
    }

    int m_master;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_messages;
    bool m_spoken = false;
    std::thread m_thread;
};
