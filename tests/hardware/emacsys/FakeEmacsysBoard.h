#pragma once
// A fake Emacsys board behind the HID back end: it records every request report and answers
// each the way the board does, from the state the test gives it; commands listed as silent
// get no answer, and commands listed as refused fail their write. The reader thread and the
// test meet here.

#include "platform/sys/HidDevices.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class FakeEmacsysBoard : public platform::IHidBackend
{
public:
    using Report = std::vector<uint8_t>;

    FakeEmacsysBoard() { platform::SetHidBackend(this); }
    ~FakeEmacsysBoard() override { platform::SetHidBackend(nullptr); }

    std::vector<platform::HidDeviceInfo> Enumerate() override
    {
        std::vector<platform::HidDeviceInfo> devices = {
            {"/dev/other", "Other", "Maker", "vid_1234&pid_5678&rev_0001"}};
        if (present)
            devices.push_back({"/dev/emacsys", "Emacsys", "Maker", "vid_04d8&pid_fd37&rev_1000"});
        return devices;
    }
    std::unique_ptr<platform::IHidConnection> Open(const std::string& path) override
    {
        if (path != "/dev/emacsys" || !present)
            return nullptr;
        return std::make_unique<Connection>(*this);
    }

    // Waits until every request is written, every answer decoded and the reader waits for the
    // next one. A reader that waits for an answer while a request is still to be written ends
    // its read at once, as at the end of its wait, and writes the request.
    bool WaitIdle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::unique_lock lock(m_mutex);
        while (!(m_replies.empty() && m_waiting > 0 && written()))
        {
            if (m_replies.empty() && m_waiting > 0)
            {
                m_readEnded = true;
                m_changed.notify_all();
            }
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout)
                return m_replies.empty() && m_waiting > 0 && written();
        }
        return true;
    }
    // Whether the threads that wrote reports are all the one that reads.
    bool WritesOnReaderThread()
    {
        std::lock_guard lock(m_mutex);
        return std::all_of(m_writers.begin(), m_writers.end(),
                           [&](std::thread::id id) { return id == m_readerThread; });
    }
    // While stalled, a write waits, as a device that takes no reports would hold it.
    void Stall(bool stalled)
    {
        std::lock_guard lock(m_mutex);
        m_stalled = stalled;
        m_changed.notify_all();
    }
    // Waits until a write is under way (while stalled, one that waits for the stall to end).
    bool WaitForWrite()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_writing > 0; });
    }
    void Fail()
    {
        std::lock_guard lock(m_mutex);
        m_failed = true;
        m_changed.notify_all();
    }
    // The class and command letters of every request, in order ("S" for the start report).
    std::vector<std::string> Commands()
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> commands;
        for (const Report& request : m_requests)
            commands.push_back(CommandOf(request));
        return commands;
    }
    // The parameter bytes of every request of the command.
    std::vector<std::string> Parameters(const std::string& command)
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> parameters;
        for (const Report& request : m_requests)
            if (CommandOf(request) == command)
                parameters.push_back(ParametersOf(request));
        return parameters;
    }
    std::vector<Report> Requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    void ClearRequests()
    {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

    // The board's state; set between polls.
    bool present = true;
    uint8_t inputsHigh = 0;
    uint8_t inputsLow = 0;
    std::array<uint16_t, 8> analog{};
    std::string signal = "017";
    bool registered = true;
    int modemStatus = 0;
    bool messageWaiting = false;
    std::string message;
    std::string sender = "+4930123456";
    std::set<std::string> silent;
    std::set<std::string> failing;
    std::set<std::string> refused;
    // Whether the channel has written every request it queued; set by tests with a channel.
    std::function<bool()> written = [] { return true; };

private:
    static std::string CommandOf(const Report& request)
    {
        if (request[1] == 'S')
            return "S";
        return std::string{static_cast<char>(request[1]), static_cast<char>(request[2])};
    }
    // The bytes from 3 up to the last that is not 0, and one 0 byte after them when there is one
    // before the end of the parameters that a request may carry.
    static std::string ParametersOf(const Report& request)
    {
        size_t end = request.size();
        while (end > 3 && request[end - 1] == 0)
            --end;
        std::string text(request.begin() + 3, request.begin() + static_cast<long>(end));
        return text;
    }

    Report Reply(char kind, char requestClass, char command, const std::string& payload)
    {
        Report reply(64, 0);
        reply[0] = static_cast<uint8_t>(kind);
        reply[1] = static_cast<uint8_t>(requestClass);
        reply[2] = static_cast<uint8_t>(command);
        std::copy_n(payload.begin(), std::min<size_t>(payload.size(), 60), reply.begin() + 3);
        return reply;
    }

    // The board's answer to a request; none for the start report and silent commands.
    bool Answer(const Report& request, Report& reply)
    {
        const std::string command = CommandOf(request);
        if (command == "S" || silent.contains(command))
            return false;
        const char c = command[1];
        if (failing.contains(command))
        {
            reply = Reply('E', command[0], c, {});
            return true;
        }
        std::string payload;
        if (command == "BB")
        {
            payload = {static_cast<char>(inputsHigh), static_cast<char>(inputsLow), 0, 0};
            for (uint16_t value : analog)
            {
                payload += static_cast<char>(value >> 8);
                payload += static_cast<char>(value & 0xFF);
            }
        }
        else if (command == "KA")
            payload = signal;
        else if (command == "KB")
        {
            payload = std::string(9, ' ');
            payload[0] = registered ? '1' : '0';
            payload[6] = static_cast<char>('0' + modemStatus);
            payload[8] = messageWaiting ? '1' : '0';
        }
        else if (command == "KC")
            messageWaiting = false;
        else if (command == "KN")
        {
            std::string parameters = ParametersOf(request);
            size_t offset = std::stoul(parameters);
            std::string chunk = offset < message.size() ? message.substr(offset, 40) : "";
            payload = std::to_string(offset) + "," + std::to_string(chunk.size()) + "," + chunk;
        }
        else if (command == "KP")
            payload = sender;
        reply = Reply('R', command[0], c, payload);
        return true;
    }

    class Connection : public platform::IHidConnection
    {
    public:
        explicit Connection(FakeEmacsysBoard& board) : m_board(board) {}
        bool Write(const uint8_t* report, size_t size) override
        {
            std::unique_lock lock(m_board.m_mutex);
            ++m_board.m_writing;
            m_board.m_changed.notify_all();
            m_board.m_changed.wait(lock, [&] { return !m_board.m_stalled; });
            --m_board.m_writing;
            Report request(report, report + size);
            m_board.m_requests.push_back(request);
            if (request[1] != 'S')
                m_board.m_writers.push_back(std::this_thread::get_id());
            if (m_board.refused.contains(CommandOf(request)))
                return false;
            Report reply;
            if (size == 65 && m_board.Answer(request, reply))
                m_board.m_replies.push_back(reply);
            m_board.m_changed.notify_all();
            return true;
        }
        int Read(uint8_t* buffer, size_t size, int timeoutMilliseconds) override
        {
            std::unique_lock lock(m_board.m_mutex);
            m_board.m_readerThread = std::this_thread::get_id();
            ++m_board.m_waiting;
            m_board.m_changed.notify_all();
            m_board.m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                       [&] {
                                           return m_board.m_failed || m_board.m_readEnded ||
                                                  !m_board.m_replies.empty();
                                       });
            m_board.m_readEnded = false;
            --m_board.m_waiting;
            if (m_board.m_failed)
                return -1;
            if (m_board.m_replies.empty())
                return 0;
            Report reply = std::move(m_board.m_replies.front());
            m_board.m_replies.pop_front();
            size_t count = std::min(size, reply.size());
            std::copy_n(reply.begin(), count, buffer);
            return static_cast<int>(count);
        }

    private:
        FakeEmacsysBoard& m_board;
    };

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Report> m_replies;
    std::vector<Report> m_requests;
    std::vector<std::thread::id> m_writers;
    std::thread::id m_readerThread;
    bool m_failed = false;
    int m_waiting = 0;
    // Set by WaitIdle: the read under way ends without an answer.
    bool m_readEnded = false;
    bool m_stalled = false;
    int m_writing = 0;
};
