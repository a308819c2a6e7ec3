#pragma once
// Serial ports made of pseudo-terminals for one test: port n is the slave end of pair n,
// reached through a folder of "COM<n>" links that the port map is pointed at; the test holds
// the master ends and reads and writes the bytes the port sends and receives.

#include "platform/sys/SerialPort.h"
#include "support/EnvironmentVariable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

class PtyPorts
{
public:
    // Pairs for the port numbers given.
    explicit PtyPorts(const std::vector<int32_t>& numbers)
    {
        for (int32_t number : numbers)
        {
            int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            {
                ADD_FAILURE() << "no pseudo-terminal";
                continue;
            }
            std::string slave = ptsname(master);
            symlink(slave.c_str(), (m_folder / ("COM" + std::to_string(number))).c_str());
            // A slave end held open keeps the master from reading a hang-up while no port
            // has the device open.
            m_heldSlaves.push_back(open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
            m_masters.push_back(master);
            m_slaves.push_back(slave);
        }
        m_folderVariable.emplace(platform::kSerialPortFolderVariable, m_folder.Path());
    }
    ~PtyPorts()
    {
        for (int held : m_heldSlaves)
            close(held);
        for (int master : m_masters)
            close(master);
    }
    PtyPorts(const PtyPorts&) = delete;
    PtyPorts& operator=(const PtyPorts&) = delete;

    // The master end of the pair at the position (in the order given).
    int Master(size_t position) const { return m_masters.at(position); }
    const std::string& SlavePath(size_t position) const { return m_slaves.at(position); }
    const TempFolder& Folder() const { return m_folder; }

    // Waits for count bytes from the port, at most the time given; returns what came.
    std::vector<uint8_t> Read(size_t position, size_t count,
                              std::chrono::milliseconds timeout = std::chrono::seconds(60)) const
    {
        std::vector<uint8_t> bytes;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (bytes.size() < count)
        {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{Master(position), POLLIN, 0};
            if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                break;
            uint8_t buffer[256];
            ssize_t got =
                read(Master(position), buffer, std::min(sizeof buffer, count - bytes.size()));
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }
    // Whether anything waits to be read from the port now.
    bool HasPending(size_t position) const
    {
        pollfd entry{Master(position), POLLIN, 0};
        return poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN);
    }
    // The bytes written to the port that it has not read yet.
    size_t Unread(size_t position) const
    {
        int count = 0;
        return ioctl(m_heldSlaves.at(position), FIONREAD, &count) == 0 ? size_t(count) : 0;
    }
    void Write(size_t position, const std::vector<uint8_t>& bytes) const
    {
        ASSERT_EQ(write(Master(position), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }

private:
    TempFolder m_folder;
    std::vector<int> m_masters;
    std::vector<int> m_heldSlaves;
    std::vector<std::string> m_slaves;
    std::optional<ScopedEnvironmentVariable> m_folderVariable;
};
