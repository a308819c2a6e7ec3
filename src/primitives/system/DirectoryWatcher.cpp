/*
 * Turns change reports from several folder trees into one list of full paths without repeats. Each
 * folder gets a thread that blocks in the platform's watch call and hands its reports to the
 * owning watcher, which adds them under a lock; readers copy or drain the list under the same
 * lock. Stopping ends the threads but keeps the list, so paths collected before can still be
 * taken.
 */
#include "primitives/system/DirectoryWatcher.h"

#include "engine/Paths.h"
#include "platform/Text.h"
#include "platform/sys/DirectoryWatch.h"
#include "platform/sys/NativeThread.h"

#include <algorithm>
#include <utility>

CDirectoryWatcherThread::CDirectoryWatcherThread(std::string folder, CDirectoryWatcher* owner)
    : m_path(std::move(folder)), m_owner(owner)
{
}

CDirectoryWatcherThread::~CDirectoryWatcherThread()
{
    // Set before the join: a running watch ends on this event, so joining first could wait for
    // ever.
    m_stopEvent.Set();
    if (m_thread.joinable())
        m_thread.join();
}

void CDirectoryWatcherThread::Start()
{
    m_thread = platform::StartNamedThread("vlm-dir-watch", [this] { Run(); });
}

void CDirectoryWatcherThread::Run()
{
    std::string folder = m_path;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    platform::FolderWatchHandlers handlers;
    // The root itself stands for changes that were lost.
    handlers.changed = [&](const std::string& relativePath)
    {
        m_owner->AddChangedPath(
            relativePath.empty() ? folder : folder + "/" + platform::Utf8ToCp1252(relativePath),
            folder);
    };
    platform::WatchFolderTree(NativePath(folder), m_stopEvent, handlers);
}

CDirectoryWatcher::~CDirectoryWatcher()
{
    // Members are destroyed in reverse order, so without this the lock and the list would go
    // before the threads that still report into them.
    Stop();
}

void CDirectoryWatcher::Start()
{
    Stop();
    m_active = true;
    for (const std::string& folder : m_folders)
        StartThread(folder);
}

void CDirectoryWatcher::Stop()
{
    m_active = false;
    DeleteThreads();
}

void CDirectoryWatcher::DeleteThreads()
{
    // Each deletion waits for its thread to end.
    m_threads.clear();
}

void CDirectoryWatcher::AddWatch(const std::string& folder)
{
    // Kept in the list, so that every later start watches the folder again.
    if (std::find(m_folders.begin(), m_folders.end(), folder) == m_folders.end())
        m_folders.push_back(folder);
    StartThread(folder);
}

void CDirectoryWatcher::StartThread(const std::string& folder)
{
    auto thread = std::make_unique<CDirectoryWatcherThread>(folder, this);
    thread->Start();
    m_threads.push_back(std::move(thread));
}

std::vector<std::string> CDirectoryWatcher::GetChangedPaths() const
{
    std::lock_guard lock(m_lock);
    return m_changedPaths;
}

std::vector<std::string> CDirectoryWatcher::TakeChangedPaths()
{
    std::lock_guard lock(m_lock);
    // Cleared together with the list, so that a path already taken is listed again at its next
    // change.
    m_changedPathSet.clear();
    return std::exchange(m_changedPaths, {});
}

void CDirectoryWatcher::AddChangedPath(const std::string& path, const std::string& folder)
{
    std::lock_guard lock(m_lock);
    if (m_changedPathSet.contains(path))
        return;
    // With 1024 paths listed, the folder takes the new path's place; an empty folder drops the
    // report.
    const std::string& kept = m_changedPaths.size() < kMaxChangedPaths ? path : folder;
    if (!kept.empty() && m_changedPathSet.insert(kept).second)
        m_changedPaths.push_back(kept);
}
