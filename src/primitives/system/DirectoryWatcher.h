#pragma once
// Collects the full paths of the files and folders that change in a set of folder trees. One
// watcher thread per folder waits for the platform's change notifications; the owner takes
// the collected paths under the lock. The module library watches its folders with it and
// stops it around the writes it makes itself.

#include "platform/sys/StopSignal.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

class CDirectoryWatcher;

class CDirectoryWatcherThread
{
public:
    CDirectoryWatcherThread(std::string folder, CDirectoryWatcher* owner);
    // Signals the stop event and waits for the thread to end.
    ~CDirectoryWatcherThread();
    CDirectoryWatcherThread(const CDirectoryWatcherThread&) = delete;
    CDirectoryWatcherThread& operator=(const CDirectoryWatcherThread&) = delete;

    void Start();

private:
    // Watches the folder until the stop event; ends at once when it cannot be watched.
    void Run();

    platform::StopSignal m_stopEvent;
    std::string m_path;
    CDirectoryWatcher* m_owner;
    std::thread m_thread;
};

class CDirectoryWatcher
{
public:
    CDirectoryWatcher() = default;
    // Stops every watcher thread first.
    ~CDirectoryWatcher();
    CDirectoryWatcher(const CDirectoryWatcher&) = delete;
    CDirectoryWatcher& operator=(const CDirectoryWatcher&) = delete;

    // Ends the running threads, then starts one per folder, in order.
    void Start();
    // Ends every thread; returns once all have ended.
    void Stop();
    // Adds the folder to the folders to watch (once) and starts a thread for it.
    void AddWatch(const std::string& folder);

    bool IsActive() const { return m_active; }
    // The changed paths so far, each once, in the order of their first report.
    std::vector<std::string> GetChangedPaths() const;
    // Empties the list and returns what it held.
    std::vector<std::string> TakeChangedPaths();
    // Appends the path unless it is in the list already (exact comparison). Past
    // kMaxChangedPaths the watched folder the path lies in, when given, is listed in its place,
    // as for changes the platform lost: a list nobody takes stays bounded, and a taker still
    // learns that the tree changed.
    void AddChangedPath(const std::string& path, const std::string& folder = {});

    static constexpr size_t kMaxChangedPaths = 1024;

    // The folders to watch (the system's text, either separator).
    std::vector<std::string> m_folders;

private:
    void DeleteThreads();
    void StartThread(const std::string& folder);

    std::vector<std::unique_ptr<CDirectoryWatcherThread>> m_threads;
    mutable std::mutex m_lock;
    // In the order first reported; the set beside it finds repeats.
    std::vector<std::string> m_changedPaths;
    std::unordered_set<std::string> m_changedPathSet;
    bool m_active = false;
};
