#pragma once
// Sensor boards behind the HID back end. Each open board sends its input report every
// millisecond, as a board does while connected, and answers "#V" with its version and "#H"
// with its hardware revision; a stalled board sends nothing. Every report written is recorded
// as digit pairs without the report id.

#include "hardware/HexText.h"
#include "platform/sys/HidDevices.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class FakeHidQuillbox : public platform::IHidBackend
{
public:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> written;
        std::deque<std::vector<uint8_t>> answers;
        std::vector<uint8_t> report{0x23, 'B', 0};
        uint8_t revision = 1;
        bool stalled = false;
        int64_t reads = 0;
        int64_t stalledReads = 0;
    };

    FakeHidQuillbox() { platform::SetHidBackend(this); }
    ~FakeHidQuillbox() override { platform::SetHidBackend(nullptr); }

    std::vector<platform::HidDeviceInfo> Enumerate() override
    {
        return {{"/dev/other", "Other", "Maker", "vid_1234&pid_5678&rev_0001"},
                {"/dev/alpha", "Quillbox Alpha", "Sorvantique", "vid_04d8&pid_f000&rev_0100"},
                {"/dev/gamma", "Quillbox Gamma", "Someone Else", "vid_04d8&pid_f000&rev_0100"},
                {"/dev/beta", "Quillbox-Beta", "Sorvantique", "vid_04d8&pid_f000&rev_0100"}};
    }
    std::unique_ptr<platform::IHidConnection> Open(const std::string& path) override
    {
        return std::make_unique<Connection>(StateOf(path));
    }

    std::shared_ptr<State> StateOf(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        auto& state = m_states[path];
        if (state == nullptr)
            state = std::make_shared<State>();
        return state;
    }
    // The reports written to the board, each as the 64 bytes after the report id.
    std::vector<std::string> Written(const std::string& path)
    {
        auto state = StateOf(path);
        std::lock_guard lock(state->mutex);
        return state->written;
    }
    // Waits until the written reports satisfy the condition; false after a minute.
    bool WaitWritten(const std::string& path,
                     const std::function<bool(const std::vector<std::string>&)>& condition)
    {
        auto state = StateOf(path);
        std::unique_lock lock(state->mutex);
        return state->changed.wait_for(lock, std::chrono::seconds(60),
                                       [&] { return condition(state->written); });
    }
    // Waits until the board has sent the number of reports more; false after a minute.
    bool WaitReports(const std::string& path, int64_t more)
    {
        auto state = StateOf(path);
        std::unique_lock lock(state->mutex);
        const int64_t target = state->reads + more;
        return state->changed.wait_for(lock, std::chrono::seconds(60),
                                       [&] { return state->reads >= target; });
    }
    void SetReport(const std::string& path, std::vector<uint8_t> report)
    {
        auto state = StateOf(path);
        std::lock_guard lock(state->mutex);
        state->report = std::move(report);
    }
    // Waits until the reader waits on the stalled board; false after a minute.
    bool WaitStalledRead(const std::string& path)
    {
        auto state = StateOf(path);
        std::unique_lock lock(state->mutex);
        return state->changed.wait_for(lock, std::chrono::seconds(60),
                                       [&] { return state->stalledReads > 0; });
    }
    void SetStalled(const std::string& path, bool stalled)
    {
        auto state = StateOf(path);
        std::lock_guard lock(state->mutex);
        state->stalled = stalled;
    }

private:
    static constexpr size_t kAnswerRepeats = 200;

    class Connection : public platform::IHidConnection
    {
    public:
        explicit Connection(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        bool Write(const uint8_t* report, size_t size) override
        {
            std::lock_guard lock(m_state->mutex);
            m_state->written.push_back(BytesToHexText(report + 1, size - 1));
            // An answer is repeated for a while (0.2 s of reports), so that a poll sees it among the
            // reports even when ticks come late under load.
            if (size >= 3 && report[1] == 0x23 && report[2] == 'V')
                m_state->answers.insert(m_state->answers.end(), kAnswerRepeats,
                                        {0x23, 'V', 1, 2, 4, 0, 0});
            if (size >= 3 && report[1] == 0x23 && report[2] == 'H')
                m_state->answers.insert(m_state->answers.end(), kAnswerRepeats,
                                        {0x23, 'H', m_state->revision});
            m_state->changed.notify_all();
            return true;
        }
        int Read(uint8_t* buffer, size_t size, int timeoutMilliseconds) override
        {
            std::unique_lock lock(m_state->mutex);
            if (m_state->stalled)
            {
                ++m_state->stalledReads;
                m_state->changed.notify_all();
                m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds));
                return 0;
            }
            // One report a millisecond; answers go first.
            m_state->changed.wait_for(lock, std::chrono::milliseconds(1));
            std::vector<uint8_t> report = m_state->report;
            if (!m_state->answers.empty())
            {
                report = std::move(m_state->answers.front());
                m_state->answers.pop_front();
            }
            ++m_state->reads;
            m_state->changed.notify_all();
            const size_t count = std::min(size, report.size());
            std::copy_n(report.begin(), count, buffer);
            return static_cast<int>(count);
        }

    private:
        std::shared_ptr<State> m_state;
    };

    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<State>> m_states;
};

// A fixture's first base, so that the boards outlive the schematic, whose board components'
// readers use them until they close.
struct FakeHidQuillboxFirst
{
    FakeHidQuillbox boards;
};
