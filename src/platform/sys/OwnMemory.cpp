/*
 * Aims process_vm_readv at this process's own pid and repeats the call until the whole range is
 * copied or a call makes no progress.
 */
#include "platform/sys/OwnMemory.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform
{

bool CopyOwnMemory(void* destination, const void* source, size_t size)
{
    auto* to = static_cast<uint8_t*>(destination);
    auto* from = static_cast<const uint8_t*>(source);
    while (size > 0)
    {
        iovec local{to, size};
        iovec remote{const_cast<uint8_t*>(from), size};
        const ssize_t copied = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (copied < 0 && errno == EINTR)
            continue;
        // A partial copy stops at the first page that cannot be read.
        if (copied <= 0)
            return false;
        // After a short copy the next call starts at the first uncopied byte.
        to += copied;
        from += copied;
        size -= static_cast<size_t>(copied);
    }
    return true;
}

} // namespace platform
