/*
 * Reports changes anywhere below a folder until a stop signal arrives. WatchFolderTree calls the
 * current watcher, by default WatchWithInotify, which builds a TreeWatch and then polls its
 * descriptor together with the signal's. Inotify watches single folders, not trees, so TreeWatch
 * keeps one watch per folder and maps each descriptor to a relative path. Events are turned into
 * paths through that map, and folders that appear or move away add or remove entries. The handlers
 * run on the thread that called WatchFolderTree.
 */
#include "platform/sys/DirectoryWatch.h"

#include "platform/sys/StopSignal.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform
{

namespace
{

// Names, sizes, writes, attribute and time changes, creation, deletion and both ends of a
// rename.
constexpr uint32_t kWatchedChanges =
    IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE;

// Avoids a leading slash for entries directly in the root, whose relative path is empty.
std::string JoinRelative(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

// The watches of one tree, by watch descriptor and by relative folder path ("" for the root).
class TreeWatch
{
public:
    // The handlers are kept by reference and must outlive this object.
    TreeWatch(std::string root, const FolderWatchHandlers& handlers)
        : m_root(std::move(root)), m_handlers(handlers),
          m_descriptor(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
    }
    ~TreeWatch()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
    }
    TreeWatch(const TreeWatch&) = delete;
    TreeWatch& operator=(const TreeWatch&) = delete;

    int GetDescriptor() const { return m_descriptor; }

    // Watches the folder and every folder below it; reportContents reports what they hold.
    bool AddTree(const std::string& relative, bool reportContents)
    {
        const std::string path = relative.empty() ? m_root : m_root + "/" + relative;
        // Folders below the root are never followed through links, so no tree loops.
        const uint32_t follow = relative.empty() ? 0 : IN_DONT_FOLLOW;
        // The watch is set before the folder is listed, so an entry created during the listing
        // raises an event instead of being missed. Such an entry may be reported twice.
        const int watch =
            inotify_add_watch(m_descriptor, path.c_str(), kWatchedChanges | IN_ONLYDIR | follow);
        if (watch < 0)
            return false;
        m_folders[watch] = relative;
        // Collected first and visited after closedir, so only one directory stream is open however
        // deep the tree is.
        std::vector<std::string> subfolders;
        if (DIR* folder = opendir(path.c_str()))
        {
            while (const dirent* entry = readdir(folder))
            {
                const std::string name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                const std::string entryPath = JoinRelative(relative, name);
                if (reportContents)
                    Report(entryPath);
                if (IsFolder(entry, path + "/" + name))
                    subfolders.push_back(entryPath);
            }
            closedir(folder);
        }
        // A subfolder that cannot be watched, perhaps because it has just vanished, is skipped;
        // only a failure on the folder itself makes the call return false.
        for (const std::string& subfolder : subfolders)
            AddTree(subfolder, reportContents);
        return true;
    }

    // Reads and handles one buffer of the events that are waiting; the caller checks its stop
    // signal before the next, so a tree that keeps changing never holds the watch.
    void ReadEvents()
    {
        // Aligned because the events are read in place through a struct pointer.
        alignas(inotify_event) char buffer[65536];
        ssize_t length = 0;
        do
            length = read(m_descriptor, buffer, sizeof buffer);
        while (length < 0 && errno == EINTR);
        // Does nothing when read failed, for instance because no event was waiting on the
        // non-blocking descriptor.
        for (ssize_t offset = 0; offset < length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            Handle(*event);
            // Events vary in length: a 16-byte header followed by the padded name, so one with a
            // 16-byte name field moves the offset by 32.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }

private:
    static bool IsFolder(const dirent* entry, const std::string& path)
    {
        // Some file systems do not fill in the type, and then the entry has to be examined. lstat
        // keeps a link to a folder from counting as a folder.
        if (entry->d_type != DT_UNKNOWN)
            return entry->d_type == DT_DIR;
        struct stat status = {};
        return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    }

    void Report(const std::string& relative)
    {
        if (m_handlers.changed)
            m_handlers.changed(relative);
    }

    void Handle(const inotify_event& event)
    {
        // Events were lost: the root stands for every change not reported.
        if (event.mask & IN_Q_OVERFLOW)
        {
            Report("");
            return;
        }
        auto folder = m_folders.find(event.wd);
        if (event.mask & IN_IGNORED)
        {
            // The kernel has already dropped this watch, for example because the folder was
            // deleted, so only the map entry has to go.
            if (folder != m_folders.end())
                m_folders.erase(folder);
            return;
        }
        // Events about a watched folder itself carry no name, and events still queued for a
        // removed watch have no entry in the map.
        if (folder == m_folders.end() || event.len == 0)
            return;
        const std::string relative = JoinRelative(folder->second, event.name);
        Report(relative);
        if (!(event.mask & IN_ISDIR))
            return;
        // Files may have been put into the new folder before its watch exists, so its contents are
        // reported too: "a" first, then "a/b.txt".
        if (event.mask & (IN_CREATE | IN_MOVED_TO))
            AddTree(relative, true);
        else if (event.mask & IN_MOVED_FROM)
            RemoveTree(relative);
    }

    // Drops the watches of a folder that moved away and of the folders below it.
    void RemoveTree(const std::string& relative)
    {
        // The slash keeps siblings apart: moving "src" away drops "src/x" but not "src2".
        const std::string below = relative + "/";
        for (auto it = m_folders.begin(); it != m_folders.end();)
        {
            if (it->second == relative || it->second.compare(0, below.size(), below) == 0)
            {
                // The kernel's watch follows the moved folder, so without this its events would
                // still arrive under the old path.
                inotify_rm_watch(m_descriptor, it->first);
                it = m_folders.erase(it);
            }
            else
                ++it;
        }
    }

    const std::string m_root;
    const FolderWatchHandlers& m_handlers;
    const int m_descriptor;
    // Relative folder path by watch descriptor, with an empty path for the root.
    std::map<int, std::string> m_folders;
};

bool WatchWithInotify(const std::string& folder, const StopSignal& stop,
                      const FolderWatchHandlers& handlers)
{
    TreeWatch tree(folder, handlers);
    // False means that watching never began; every later way out returns true.
    if (tree.GetDescriptor() < 0 || !tree.AddTree("", false))
        return false;
    // Called once the initial watches are in place, so changes made from then on are noticed.
    if (handlers.watching)
        handlers.watching();
    pollfd waits[2] = {{tree.GetDescriptor(), POLLIN, 0}, {stop.GetDescriptor(), POLLIN, 0}};
    for (;;)
    {
        if (poll(waits, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return true;
        }
        // Tested before the events, so a stop request wins when both are ready.
        if (waits[1].revents != 0)
            return true;
        if (waits[0].revents != 0)
            tree.ReadEvents();
    }
}

struct WatcherState
{
    std::mutex mutex;
    FolderTreeWatcher watcher = WatchWithInotify;
};

WatcherState& FolderWatcherState()
{
    // Never destroyed, so it can still be used while the process exits.
    static WatcherState& state = *new WatcherState;
    return state;
}

} // namespace

bool WatchFolderTree(const std::string& folder, const StopSignal& stop,
                     const FolderWatchHandlers& handlers)
{
    FolderTreeWatcher watcher;
    {
        std::lock_guard lock(FolderWatcherState().mutex);
        // Copied so the mutex is not held during the watch, which can last until the stop signal;
        // a replacement affects later calls only.
        watcher = FolderWatcherState().watcher;
    }
    return watcher(folder, stop, handlers);
}

FolderTreeWatcher SetFolderTreeWatcher(FolderTreeWatcher watcher)
{
    std::lock_guard lock(FolderWatcherState().mutex);
    // An empty function restores the inotify watcher, so the stored one can always be called.
    return std::exchange(FolderWatcherState().watcher,
                         watcher ? std::move(watcher) : FolderTreeWatcher(WatchWithInotify));
}

} // namespace platform
