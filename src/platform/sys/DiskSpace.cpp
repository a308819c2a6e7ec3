/*
 * Answers free-space queries through a replaceable reader kept in process-wide state; a query
 * copies the reader under the mutex and runs the copy after unlocking, so a slow file system holds
 * up nobody else and a reader may itself call these functions.
 */
#include "platform/sys/DiskSpace.h"

#include <cerrno>
#include <mutex>
#include <sys/statvfs.h>
#include <utility>

namespace platform
{

namespace
{

bool ReadStatvfs(const std::string& path, uint64_t& bytes)
{
    struct statvfs info = {};
    int result;
    while ((result = statvfs(path.c_str(), &info)) != 0 && errno == EINTR)
    {
    }
    if (result != 0)
        return false;
    // f_bavail counts units of f_frsize: 1000 units of 4096 give 4096000 bytes.
    bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
}

struct ReaderState
{
    std::mutex mutex;
    FreeDiskSpaceReader reader = ReadStatvfs;
};

ReaderState& DiskSpaceState()
{
    // Never freed, so calls during static destruction still find it.
    static ReaderState& state = *new ReaderState;
    return state;
}

} // namespace

bool GetFreeDiskBytes(const std::string& path, uint64_t& bytes)
{
    FreeDiskSpaceReader reader;
    {
        std::lock_guard lock(DiskSpaceState().mutex);
        reader = DiskSpaceState().reader;
    }
    return reader(path, bytes);
}

FreeDiskSpaceReader SetFreeDiskSpaceReader(FreeDiskSpaceReader reader)
{
    std::lock_guard lock(DiskSpaceState().mutex);
    return std::exchange(DiskSpaceState().reader,
                         reader ? std::move(reader) : FreeDiskSpaceReader(ReadStatvfs));
}

} // namespace platform
