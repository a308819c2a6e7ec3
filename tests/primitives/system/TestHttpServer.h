/*
 * Answers real HTTP requests from canned paths, so that client code can be tested without an
 * outside network. An acceptor thread hands each connection to a thread of its own, which reads
 * the request, records it and then answers by path. Tests steer and observe those threads through
 * SetBody, Release, WaitForRequests and Requests, with m_signal guarding the shared state. The
 * destructor ends the waits, stops the acceptor and joins the threads.
 */
#pragma once
// A small HTTP server of the request tests, on the loopback at a port the kernel picks.

#include "LoopbackNet.h"

#include <sys/socket.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace loopback
{

// A small HTTP/1.1 server on the loopback, one thread per connection, closing each after its
// answer. Paths: "/text" a body in three writes; "/echo" answers "ok"; "/hold" sends part of
// its body and waits until released; "/to-file" and "/to-text" redirect; "/chunked/N" sends
// N bytes in chunks without announcing a length; paths given a body with
// SetBody answer it with its length.
class TestHttpServer
{
public:
    static constexpr const char* kTextBody = "first part, second part, third part";

    TestHttpServer() : m_listener(SOCK_STREAM)
    {
        // Started in the body and not in the initializer list, because the loop uses members
        // declared after m_acceptor, which would not be constructed yet.
        m_acceptor = std::thread([this]() { AcceptLoop(); });
    }
    ~TestHttpServer()
    {
        Release();
        // Set before the shutdown, which wakes the blocked accept4 and so ends the loop. The
        // acceptor is joined first because it adds to m_connections, which must not grow while it
        // is being walked.
        m_signal.Change([&]() { m_stopping = true; });
        shutdown(m_listener.Fd(), SHUT_RDWR);
        m_acceptor.join();
        for (std::thread& connection : m_connections)
            connection.join();
    }

    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_listener.Port()) + path;
    }
    // The body that a path answers from now on.
    void SetBody(const std::string& path, std::string body)
    {
        m_signal.Change([&]() { m_bodies[path] = std::move(body); });
    }
    // Lets the held answers finish.
    void Release()
    {
        m_signal.Change([&]() { m_released = true; });
    }
    // Waits until the count of requests arrived (their heads and bodies read).
    bool WaitForRequests(size_t count)
    {
        // Recorded requests are not removed, so the count is the total since the server started.
        return m_signal.Wait([&]() { return m_requests.size() >= count; });
    }
    std::vector<std::string> Requests()
    {
        // Returns a copy made under the lock, since connection threads may be adding requests.
        std::lock_guard<std::mutex> lock(m_signal.mutex);
        return m_requests;
    }

private:
    void AcceptLoop()
    {
        for (;;)
        {
            int fd = accept4(m_listener.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            // Once m_stopping is set, a connection that was still accepted is closed here and gets
            // no thread.
            std::lock_guard<std::mutex> lock(m_signal.mutex);
            if (m_stopping)
            {
                close(fd);
                return;
            }
            m_connections.emplace_back([this, fd]() { Serve(fd); });
        }
    }

    static std::string ReadRequest(const Socket& connection)
    {
        std::string request;
        size_t headEnd;
        // Reads until the blank line that ends the head; the last piece may already hold part of
        // the body. An empty read means that the stream ended, and what came so far is returned.
        while ((headEnd = request.find("\r\n\r\n")) == std::string::npos)
        {
            std::string more = connection.Receive(4096);
            if (more.empty())
                return request;
            request += more;
        }
        size_t length = 0;
        // The field name with its colon and space is 16 characters long, and a match beyond the
        // head belongs to the body and is ignored. The number ends at the line break, where stoul
        // stops.
        size_t field = request.find("Content-Length: ");
        if (field != std::string::npos && field < headEnd)
            length = std::stoul(request.substr(field + 16));
        // The 4 is the blank line: with the head ending at 60 and a length of 5, the request is
        // complete at 69 bytes.
        while (request.size() < headEnd + 4 + length)
        {
            std::string more = connection.Receive(4096);
            if (more.empty())
                break;
            request += more;
        }
        return request;
    }

    static std::string Head(const std::string& status, const std::string& fields)
    {
        // Each entry in the fields has to bring its own line break, because the Connection field
        // follows directly.
        return "HTTP/1.1 " + status + "\r\n" + fields + "Connection: close\r\n\r\n";
    }

    void Serve(int fd)
    {
        Socket connection(fd, true);
        std::string request = ReadRequest(connection);
        // Recorded before the answer, so a test can wait for a request to "/hold" while it is
        // still being held.
        m_signal.Change([&]() { m_requests.push_back(request); });
        // "GET /text HTTP/1.1" is cut to "/text HTTP/1.1" and then to "/text". Without a space the
        // request stays whole, since npos + 1 is 0.
        std::string path = request.substr(request.find(' ') + 1);
        path = path.substr(0, path.find(' '));
        // Tested before the bodies, so SetBody has no effect on this path, while it does replace
        // the answers of the paths below.
        if (path == "/text")
        {
            std::string body = kTextBody;
            connection.Send(Head("200 OK", "Content-Type: text/plain; charset=utf-8\r\n"
                                           "Content-Length: " +
                                               std::to_string(body.size()) + "\r\n"));
            // The 35 characters go out in pieces of 12, 12 and 11.
            connection.Send(body.substr(0, 12));
            connection.Send(body.substr(12, 12));
            connection.Send(body.substr(24));
        }
        else if (const std::string* body = FindBody(path))
            connection.Send(
                Head("200 OK", "Content-Length: " + std::to_string(body->size()) + "\r\n") + *body);
        else if (path.rfind("/chunked/", 0) == 0)
        {
            size_t size = std::stoul(path.substr(9));
            connection.Send(Head("200 OK", "Transfer-Encoding: chunked\r\n"));
            const std::string block(65536, 'c');
            // For "/chunked/70000" the chunks are 65536 and 4464 bytes, announced in hexadecimal
            // as 10000 and 1170. For 0 the loop sends nothing and only the closing chunk follows.
            for (size_t sent = 0; sent < size; sent += block.size())
            {
                size_t length = std::min(block.size(), size - sent);
                std::ostringstream head;
                head << std::hex << length << "\r\n";
                connection.Send(head.str() + block.substr(0, length) + "\r\n");
            }
            // A chunk of size zero marks the end of the body.
            connection.Send("0\r\n\r\n");
        }
        else if (path == "/echo")
            connection.Send(Head("200 OK", "Content-Length: 2\r\n") + "ok");
        else if (path == "/hold")
        {
            // Announces 100 bytes but sends 10, so the client keeps waiting for the rest.
            // m_released stays set once Release was called, so later requests to this path are not
            // held.
            connection.Send(Head("200 OK", "Content-Length: 100\r\n") + "0123456789");
            m_signal.Wait([&]() { return m_released || m_stopping; });
        }
        else if (path == "/to-file")
            connection.Send(Head("302 Found", "Location: file:///etc/hostname\r\n"
                                              "Content-Length: 0\r\n"));
        else if (path == "/to-text")
            connection.Send(Head("302 Found", "Location: /text\r\nContent-Length: 0\r\n"));
        else
            connection.Send(Head("404 Not Found", "Content-Length: 0\r\n"));
    }

    const std::string* FindBody(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_signal.mutex);
        auto found = m_bodies.find(path);
        // Null means that no body was set. An empty body that was set still counts and is answered
        // with length 0.
        return found != m_bodies.end() ? &found->second : nullptr;
    }

    Socket m_listener;
    std::map<std::string, std::string> m_bodies;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
    // Its mutex guards the bodies, the requests, the stopping flag and the adding of connections.
    loopback::Signal m_signal;
    std::vector<std::string> m_requests;
    bool m_released = false;
    bool m_stopping = false;
};

} // namespace loopback
