#include "platform/sys/FileShare.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{

namespace
{

// True when a write lock of another open file covers any part of the file.
bool HasForeignWriteLock(int fd)
{
    // flock locks: a shared lock is refused while someone holds an exclusive one.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    flock(fd, LOCK_UN);
    // fcntl record locks, of other processes or of other open files of this one.
    struct flock probe = {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return false;
    return probe.l_type != F_UNLCK;
}

} // namespace

bool CanOpenDenyingWriters(const std::string& nativePath)
{
    int fd = open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool free = !HasForeignWriteLock(fd);
    close(fd);
    return free;
}

} // namespace platform
