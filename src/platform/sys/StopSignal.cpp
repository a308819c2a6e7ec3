/*
 * Keeps a one-way flag in an eventfd: its counter starts at 0, Set adds 1 and so makes the
 * descriptor readable, and the queries only poll it, so a set signal stays set for the object's
 * lifetime.
 */
#include "platform/sys/StopSignal.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace platform
{

StopSignal::StopSignal() : m_descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_descriptor < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

StopSignal::~StopSignal()
{
    close(m_descriptor);
}

void StopSignal::Set()
{
    // The counter is never read down, so the descriptor stays readable.
    uint64_t one = 1;
    while (write(m_descriptor, &one, sizeof one) < 0 && errno == EINTR)
    {
    }
}

bool StopSignal::IsSet() const
{
    pollfd entry{m_descriptor, POLLIN, 0};
    // A time-out of 0 makes poll answer at once.
    return poll(&entry, 1, 0) > 0;
}

bool StopSignal::WaitFor(int milliseconds) const
{
    pollfd entry{m_descriptor, POLLIN, 0};
    int result;
    while ((result = poll(&entry, 1, milliseconds)) < 0 && errno == EINTR)
    {
    }
    return result > 0;
}

} // namespace platform
