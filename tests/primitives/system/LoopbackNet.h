#pragma once
// Small loopback helpers of the network tests: sockets on 127.0.0.1 at ports the kernel
// picks, and a wait on a condition that other threads make true.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace loopback
{

// Generous: the machine is shared and the sanitizer tree is slow.
constexpr std::chrono::seconds kDeadline{60};

// Polls a condition that only another thread can make true (a queue's count), until it holds
// or the deadline passes.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A condition that threads signal under its mutex.
struct Signal
{
    // Waits until the predicate holds (the mutex held while it is tested).
    bool Wait(const std::function<bool()>& predicate)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kDeadline, predicate);
    }
    template <typename F> void Change(F&& change)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            change();
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
};

inline sockaddr_in Address(uint16_t port, uint32_t ip = INADDR_LOOPBACK)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(ip);
    return address;
}

inline uint16_t PortOf(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A socket bound to 127.0.0.1 at a port the kernel picks; a stream socket listens.
class Socket
{
public:
    explicit Socket(int type) : m_fd(socket(AF_INET, type | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address = Address(0);
        bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (type == SOCK_STREAM)
            listen(m_fd, 8);
    }
    // An unbound socket of the type, adopted.
    Socket(int fd, bool) : m_fd(fd) {}
    ~Socket() { Close(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // A TCP client connected to the port, or an invalid socket when refused.
    static int ConnectTo(uint16_t port)
    {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Address(port);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        {
            close(fd);
            return -1;
        }
        return fd;
    }

    void SendTo(uint16_t port, const std::string& text) const
    {
        sockaddr_in address = Address(port);
        sendto(m_fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&address),
               sizeof address);
    }
    void Send(const std::string& text) const { send(m_fd, text.data(), text.size(), MSG_NOSIGNAL); }
    // One read, up to the size; empty at the end or on error.
    std::string Receive(size_t size = 65536) const
    {
        std::string text(size, '\0');
        ssize_t count = recv(m_fd, text.data(), size, 0);
        text.resize(count > 0 ? static_cast<size_t>(count) : 0);
        return text;
    }
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    uint16_t Port() const { return PortOf(m_fd); }
    sockaddr_in LocalAddress() const { return Address(Port()); }
    int Fd() const { return m_fd; }
    bool IsValid() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace loopback
