/*
 * Finds the program's and the user's folders, takes path names apart and builds new ones, and does
 * the file, process and module-library work that rests on them. Text arrives as Windows-1252 with
 * either separator; NativePath and ToNative turn it into UTF-8 for the file system, and FromNative
 * brings results back, so a string is converted once at each crossing. The application folder is
 * the root of the template and built-in module paths, while XDG variables lead to the user's
 * folders. StartInRunMode sets the mode that decides whether the executable's folder counts. One
 * mutex guards the replaced application folder and the plug-in path, another the kept user data
 * folder. Walks that list or copy go through SortedEntries, so their results come in a fixed
 * order.
 */
#include "engine/Paths.h"

#include "engine/Helpers.h"
#include "platform/Guid.h"
#include "platform/Log.h"
#include "platform/MessagePump.h"
#include "platform/ProcessState.h"
#include "platform/Text.h"
#include "platform/sys/DiskSpace.h"
#include "platform/sys/FileShare.h"
#include "platform/sys/Process.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// The product's folder under the user's data and configuration folders. Lower case on
// purpose: per-user folders there follow the convention of lower-case program names
// ($XDG_DATA_HOME/velmorant), where the product's display name would stand out.
constexpr const char* kProductFolderName = "velmorant";

// Works on a copy, so the caller's text stays as it was. Both encodings in use here keep '\' as a
// single byte that is part of no other character, so a plain byte replacement cannot damage
// accented letters.
std::string Normalised(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Expects Windows-1252 text. A path already in the file system's bytes must not come through here,
// as its accented letters would be encoded a second time.
fs::path ToNative(const std::string& path)
{
    return fs::path(NativePath(path));
}

// The way back from ToNative: what the file system returned becomes the Windows-1252 text that the
// rest of these functions take and return.
std::string FromNative(const fs::path& path)
{
    return platform::Utf8ToCp1252(path.string());
}

// Returns the file system's own bytes, not Windows-1252; callers convert once they have built the
// full path. An empty HOME counts as unset, the user database is asked next, and /tmp is the last
// resort, so the result is not empty unless the database entry itself is.
std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/tmp";
}

// An XDG base folder: the variable's value when it is an absolute path, else the fallback
// below the home folder.
std::string XdgFolder(const char* variable, const char* fallback)
{
    // A relative or empty value is ignored. With HOME=/home/u and XDG_DATA_HOME unset, the
    // fallback ".local/share" gives /home/u/.local/share. The result is still in the file system's
    // bytes.
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    return HomeFolder() + "/" + fallback;
}

// An XDG user folder (documents, music...): the environment variable when set, else the
// line of user-dirs.dirs that names it, else the usual folder below home.
std::string XdgUserFolder(const char* variable, const char* fallback)
{
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return value;
    // A file that cannot be opened needs no test: the first getline fails, the loop is skipped and
    // the fallback below home is used.
    std::ifstream file(XdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string line;
    // The opening quote belongs to the prefix, so the value starts right after it and a longer
    // variable name cannot match.
    std::string prefix = std::string(variable) + "=\"";
    while (std::getline(file, line))
    {
        // An empty line fails the prefix comparison first, which keeps back() from being called on
        // an empty string.
        if (line.compare(0, prefix.size(), prefix) != 0 || line.back() != '"')
            continue;
        // Drops the prefix and the closing quote. XDG_MUSIC_DIR="$HOME/Tunes" yields $HOME/Tunes,
        // and with home /home/u the next step makes it /home/u/Tunes. A value that is still not
        // absolute is passed over and the search goes on.
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0)
            value = HomeFolder() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return HomeFolder() + "/" + fallback;
}

// Returns the name whether or not the folder could be made, so that it can stand inside an
// expression; a failure shows up when the folder is used.
std::string CreatedFolder(const std::string& folder)
{
    CreateFolderPath(folder);
    return folder;
}

// Guards both AppFolderOverride and DllPathValue. It is not recursive, so code that holds it must
// not call GetAppFolder, SetAppFolder or GetDllPath. As a function's static it is made on first
// use, even if that comes during static initialisation.
std::mutex& DllPathMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The folder SetAppFolder put in place of the executable's; guarded by DllPathMutex.
std::string& AppFolderOverride()
{
    // Empty means that nothing is put in place of the executable's folder. The reference may be
    // used only while the lock is held, so callers copy the text out.
    static std::string& folder = *new std::string;
    return folder;
}

// Never destroyed: the parked script interpreter's thread may still read it while the process
// exits. Guarded by DllPathMutex.
std::string& DllPathValue()
{
    static std::string& path = *new std::string;
    return path;
}

std::string TemplatePath(const char* name32, const char* name64, bool is64Bit)
{
    return GetAppFolder() + "/" + (is64Bit ? name64 : name32);
}

// The characters that MakeUniqueFileName and the export's file names drop.
constexpr const char* kForbiddenNameCharacters = "\\/:*?\"<>|";

// Uses lstat, so a link whose target is gone still counts as taken. FileExists would report such a
// name as free, although mkdir would refuse it.
bool PathEntryExists(const std::string& path)
{
    struct stat info;
    return lstat(ToNative(path).c_str(), &info) == 0;
}

// The entries of a folder in byte order of their names, so walks do not depend on the
// order in which the file system keeps them.
std::vector<fs::directory_entry> SortedEntries(const std::string& folder)
{
    // The whole folder is read before the caller acts on any entry, so files made or removed
    // during a walk do not disturb the iteration. A folder that is missing or cannot be read gives
    // an empty list; an error part-way keeps the entries read so far.
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(ToNative(folder), error), end; !error && it != end;
         it.increment(error))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b)
              { return a.path().filename().string() < b.path().filename().string(); });
    return entries;
}

// A real folder, not a link to one, so recursive walks cannot loop.
bool IsRealFolder(const fs::directory_entry& entry)
{
    // is_directory follows links, so the second test is what rules out a link to a folder. With an
    // error code passed in, an entry that has vanished counts as no folder instead of throwing.
    std::error_code error;
    return entry.is_directory(error) && !entry.is_symlink(error);
}

} // namespace

// Separators are changed before the conversion. Nothing is made absolute or checked for existence,
// so a relative path stays relative to the working folder.
std::string NativePath(const std::string& path)
{
    return platform::Cp1252ToUtf8(Normalised(path));
}

std::string GetAppFolder()
{
    {
        // The lock covers just the look at the replacement and the copy returned; it is released
        // before the executable's link is read. The replacement is tested ahead of the run mode,
        // so it holds in every mode.
        std::lock_guard lock(DllPathMutex());
        if (!AppFolderOverride().empty())
            return AppFolderOverride();
    }
    if (GetRunMode() != 0)
        return {};
    std::error_code error;
    // /proc/self/exe is a link to the running program's file, so this does not depend on the
    // working folder or on how the program was started.
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return FromNative(executable.parent_path());
}

// The former value is returned so that a caller can put it back by passing it in again; an empty
// one restores the executable's folder.
std::string SetAppFolder(const std::string& folder)
{
    std::lock_guard lock(DllPathMutex());
    std::string previous = AppFolderOverride();
    // Folders come without a trailing separator.
    std::string normalised = Normalised(folder);
    // The size test keeps a lone "/" from being cut to an empty string, which would mean no
    // replacement at all. "/opt/x//" becomes "/opt/x".
    while (normalised.size() > 1 && normalised.back() == '/')
        normalised.pop_back();
    AppFolderOverride() = normalised;
    return previous;
}

void SetDllPath(const std::string& path)
{
    std::lock_guard lock(DllPathMutex());
    DllPathValue() = Normalised(path);
}

// Returns a copy made under the lock, empty until SetDllPath has been called; GetDllFolder is then
// empty too.
std::string GetDllPath()
{
    std::lock_guard lock(DllPathMutex());
    return DllPathValue();
}

std::string GetDllFolder()
{
    return GetPathFolder(GetDllPath());
}

// The helpers called in the cases return the file system's bytes, so the conversion to
// Windows-1252 is made once, after the switch. A new case should assign folder in that same form
// and leave the rest to the common end.
std::string GetShellFolder(int folderId)
{
    std::string folder;
    switch (folderId)
    {
    case 0x00: // desktop
    case 0x10: // desktop folder
        folder = XdgUserFolder("XDG_DESKTOP_DIR", "Desktop");
        break;
    case 0x05: // documents
        folder = XdgUserFolder("XDG_DOCUMENTS_DIR", "Documents");
        break;
    case 0x0D: // music
        folder = XdgUserFolder("XDG_MUSIC_DIR", "Music");
        break;
    case 0x0E: // videos
        folder = XdgUserFolder("XDG_VIDEOS_DIR", "Videos");
        break;
    case 0x15: // templates
        folder = XdgUserFolder("XDG_TEMPLATES_DIR", "Templates");
        break;
    case 0x27: // pictures
        folder = XdgUserFolder("XDG_PICTURES_DIR", "Pictures");
        break;
    case 0x1A: // application data
    case 0x1C: // local application data
        folder = XdgFolder("XDG_DATA_HOME", ".local/share");
        break;
    case 0x20: // internet cache
        folder = XdgFolder("XDG_CACHE_HOME", ".cache");
        break;
    case 0x28: // the user's home
        folder = HomeFolder();
        break;
    default:
        return {};
    }
    folder = platform::Utf8ToCp1252(folder);
    CreateFolderPath(folder);
    // CreateFolderPath does not tell a folder just made from one that could not be made, so the
    // result is tested here. Callers such as GetAppDataFolder take the empty string as the sign to
    // fall back to the application folder.
    return IsDirectory(folder) ? folder : std::string();
}

std::string GetAppDataFolder()
{
    std::string folder = GetShellFolder(0x1A);
    return folder.empty() ? GetAppFolder() : folder;
}

std::string GetDocumentsFolder()
{
    std::string folder = GetShellFolder(0x05);
    return folder.empty() ? GetAppFolder() : folder;
}

namespace
{

// The user data folder, found on first use and kept for the life of the process.
struct UserDataFolder
{
    std::mutex mutex;
    std::string folder; // under mutex; empty until found
};

// Allocated once and never freed, so threads still running while the process exits can go on using
// it.
UserDataFolder& GetUserDataFolderState()
{
    static UserDataFolder& state = *new UserDataFolder;
    return state;
}

} // namespace

std::string GetUserDataFolder()
{
    UserDataFolder& state = GetUserDataFolderState();
    // Held during the whole search, so two first calls do not both look for the folder.
    // GetAppFolder takes DllPathMutex inside this lock; code holding DllPathMutex must therefore
    // not call here, or the two could block each other.
    std::lock_guard lock(state.mutex);
    if (state.folder.empty())
    {
        const std::string shell = GetShellFolder(0x1A);
        // When neither a shell folder nor an application folder is found, the value stays empty
        // and the next call searches again, because empty means not found yet.
        state.folder =
            shell.empty() ? GetAppFolder() : CreatedFolder(shell + "/" + kProductFolderName);
    }
    return state.folder;
}

void ResetUserDataFolder()
{
    UserDataFolder& state = GetUserDataFolderState();
    std::lock_guard lock(state.mutex);
    state.folder.clear();
}

std::string GetRegistryFolder()
{
    // The base is converted before the product's name is added, since CreatedFolder expects
    // Windows-1252. Unlike the user data folder, this one is worked out and created again on each
    // call.
    return CreatedFolder(platform::Utf8ToCp1252(XdgFolder("XDG_CONFIG_HOME", ".config")) + "/" +
                         kProductFolderName);
}

std::string GetSettingsFolder()
{
    return GetUserDataFolder() + "/Settings";
}

std::string GetAppModulesFolder()
{
    return GetAppFolder() + "/Modules";
}

std::string GetUserModulesFolder()
{
    return GetUserDataFolder() + "/Modules";
}

std::string GetIconFilePath()
{
    return GetAppFolder() + "/icon.ico";
}

std::string GetUpxExePath()
{
    return GetAppFolder() + "/upx.exe";
}

std::string GetHostExePath(bool is64Bit)
{
    return TemplatePath("VelmorantHost32", "VelmorantHost64", is64Bit);
}

std::string GetExeDllPath(bool is64Bit)
{
    return TemplatePath("VelmorantRuntime32.so", "VelmorantRuntime64.so", is64Bit);
}

void StartInRunMode(int mode)
{
    // The mode has to be set first: GetExeDllPath builds on GetAppFolder, which reads it, and
    // under an earlier non-zero mode the templates would be looked for directly below "/".
    SetRunMode(mode);
    if (mode == 0)
        platform::GetProcessState().exeTemplateAvailable =
            FileExists(GetExeDllPath(false)) || FileExists(GetExeDllPath(true));
}

std::string GetVst2TemplatePath(bool is64Bit)
{
    return TemplatePath("VelmorantVst2Template32.so", "VelmorantVst2Template64.so", is64Bit);
}

std::string GetVst3TemplatePath(bool is64Bit)
{
    return TemplatePath("VelmorantVst3Template32.so", "VelmorantVst3Template64.so", is64Bit);
}

// Either separator counts, whichever comes last: "a\b/c.wav" gives "a/b". The returned part has
// its separators turned into '/'.
std::string GetPathFolder(const std::string& path)
{
    size_t last = path.find_last_of("/\\");
    return last == std::string::npos ? std::string() : Normalised(path.substr(0, last));
}

std::string GetPathFileName(const std::string& path)
{
    size_t last = path.find_last_of("/\\");
    return last == std::string::npos ? path : path.substr(last + 1);
}

// The dot stays with the extension: "kick.wav" leaves "kick" and returns ".wav". The last dot of
// the whole text is taken, so pass a bare file name; in a path without an extension, a dot in a
// folder's name would be cut at instead.
std::string SplitFileExtension(std::string& name)
{
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = name.substr(dot);
    name.erase(dot);
    return extension;
}

std::string GetFullPath(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code error;
    fs::path full = fs::absolute(ToNative(path), error);
    if (error)
        return path;
    // Works on the text alone: "/a/b/../c" becomes "/a/c" even if nothing exists there, and links
    // are not followed.
    return FromNative(full.lexically_normal());
}

// stat follows links, so a link to a file counts and a link whose target is gone does not.
// Anything that is not a folder passes, devices and pipes included.
bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(ToNative(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(ToNative(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFileAccessible(const std::string& path)
{
    if (!FileExists(path))
        throw std::runtime_error("Assumed existing file, actually doesn't exist");
    return platform::CanOpenDenyingWriters(ToNative(path).string());
}

std::string MakeValidFileName(const std::string& name)
{
    static const char* const kDeviceNames[] = {
        "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
        "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
    // The extension is left out of the comparison and letter case is ignored, so "CON.txt" has the
    // stem "con" and becomes "fn_CON.txt". The name itself keeps its case.
    std::string stem = name;
    SplitFileExtension(stem);
    stem = LowerAscii(stem);
    std::string valid = name;
    for (const char* device : kDeviceNames)
        if (stem == device)
        {
            valid = "fn_" + valid;
            break;
        }
    for (char& c : valid)
        if (std::strchr("\\/:*?\"<>|\t\n\r", c) && c != '\0')
            c = '_';
    return valid;
}

void MakeUniqueFileName(const std::string& folder, std::string& name, const std::string& extension)
{
    RemoveCharacters(name, kForbiddenNameCharacters);
    // Numbers are added to the cleaned name, not to the last attempt: after "Pad" come "Pad-1" and
    // "Pad-2", not "Pad-1-2".
    const std::string cleaned = name;
    for (int counter = 1; PathEntryExists(AddTrailingBackslash(folder) + name + extension);
         ++counter)
        name = FormatString("%s-%d", cleaned.c_str(), counter);
}

std::string CreateExtractionFolder()
{
    std::string temp = "/tmp";
    if (const char* value = std::getenv("TMPDIR"); value && value[0] == '/')
        temp = platform::Utf8ToCp1252(value);
    // Keeps a temp folder given as "/var/tmp/" from producing a double separator in the returned
    // path.
    while (temp.size() > 1 && temp.back() == '/')
        temp.pop_back();
    CreateFolderPath(temp);
    platform::Guid guid;
    const std::string base = platform::CreateGuid(guid) ? GuidToString(guid) : "VqTemporary";
    // mkdir refuses an existing entry, so the folder is always new and ours alone.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string name = base;
        // Starts again from base on each attempt. Another process can take the name between this
        // check and mkdir; mkdir then fails with EEXIST and the next attempt picks a new number.
        // Any other error would only repeat, so it ends the search.
        MakeUniqueFileName(temp, name, "");
        std::string path = temp + "/" + name;
        if (mkdir(ToNative(path).c_str(), 0700) == 0)
            return path;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

void ParseOrderPrefix(std::string& name, int& order)
{
    order = 9999;
    if (name.size() < 4 || name[0] != '(')
        return;
    // Searching from index 2 asks for at least one character between the brackets. In "(12)
    // Filters" close is 3, the two characters from index 1 give 12, and rest moves from 4 past the
    // blank to 5, leaving "Filters". Text that is no number gives order 0, because atoi does.
    size_t close = name.find(')', 2);
    if (close == std::string::npos)
        return;
    order = std::atoi(name.substr(1, close - 1).c_str());
    size_t rest = close + 1;
    while (rest < name.size() && std::strchr(" \t\r\n\v\f", name[rest]) && name[rest] != '\0')
        ++rest;
    name.erase(0, rest);
}

bool CreateFolderPath(const std::string& rawPath)
{
    std::string path = NativePath(rawPath);
    struct stat info;
    // Anything already at the path ends the work with true, even a file. False means that creation
    // was tried, not that it succeeded, so a caller that depends on the folder has to test it with
    // IsDirectory.
    if (stat(path.c_str(), &info) == 0)
        return true;
    // Starting at 1 skips the leading '/'. For "/a/b/c" this makes "/a" and "/a/b", and the call
    // after the loop makes the last part. Results are ignored because parents that exist already
    // make mkdir fail.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(path.c_str(), 0755);
    return false;
}

void CopyFolderRecursive(const std::string& source, const std::string& target, bool overwrite)
{
    for (const fs::directory_entry& entry : SortedEntries(source))
    {
        std::string name = FromNative(entry.path().filename());
        std::string targetPath = Normalised(target) + "/" + name;
        std::error_code error;
        if (IsRealFolder(entry))
        {
            CreateFolderPath(targetPath);
            CopyFolderRecursive(FromNative(entry.path()), targetPath, overwrite);
        }
        else if (entry.is_regular_file(error))
        {
            fs::copy_file(entry.path(), ToNative(targetPath),
                          overwrite ? fs::copy_options::overwrite_existing
                                    : fs::copy_options::skip_existing,
                          error);
        }
    }
}

void DeleteFolderRecursive(const std::string& path)
{
    // The error code keeps remove_all from throwing; a missing folder is no error, and a failure
    // is not reported to the caller.
    std::error_code error;
    fs::remove_all(ToNative(path), error);
}

void ListSubfoldersRecursive(const std::string& folder, std::vector<std::string>& paths,
                             std::vector<int>& depths, int depth)
{
    for (const fs::directory_entry& entry : SortedEntries(folder))
    {
        if (!IsRealFolder(entry))
            continue;
        std::string path = FromNative(entry.path());
        // The two lists grow together, so the same index in paths and depths belongs to one
        // folder. A parent is added before its subfolders, which lets a caller rebuild the tree
        // from the depths.
        paths.push_back(path);
        depths.push_back(depth + 1);
        ListSubfoldersRecursive(path, paths, depths, depth + 1);
    }
}

void CollectFilesRecursive(const std::string& rawFolder, std::vector<std::string>& list,
                           std::string extensions, bool fullPaths, std::string subpath, int depth)
{
    if (depth <= 0)
        return;
    std::string folder = AddTrailingBackslash(Normalised(rawFolder));
    subpath = Normalised(subpath);
    if (!subpath.empty())
    {
        subpath.erase(0, subpath.find_first_not_of('/'));
        subpath = AddTrailingBackslash(subpath);
    }
    // The leading '@' marks a list that is already converted. Recursive calls pass the converted
    // text on, and without the mark its dots would be stripped and the work repeated at each
    // level.
    if (!extensions.empty() && extensions[0] != '@')
    {
        // "*.WAV, mp3" becomes "@;.wav;.mp3;", which is searched for ";.ext;".
        std::string list = extensions;
        std::replace(list.begin(), list.end(), ',', ';');
        std::replace(list.begin(), list.end(), '|', ';');
        RemoveCharacters(list, " \t\r\n.*");
        size_t first = list.find_first_not_of(';');
        list = first == std::string::npos
                   ? std::string()
                   : list.substr(first, list.find_last_not_of(';') - first + 1);
        // A filter with nothing left after cleaning, such as "*.*", becomes empty and so takes
        // every file. Inside this block, list is the local text and hides the result list of the
        // same name.
        extensions.clear();
        if (!list.empty())
        {
            list = "@;" + LowerAscii(list);
            for (char c : list)
                extensions += c == ';' ? std::string(";.") : std::string(1, c);
            extensions += ";";
        }
    }
    for (const fs::directory_entry& entry : SortedEntries(folder + subpath))
    {
        std::string name = FromNative(entry.path().filename());
        if (IsRealFolder(entry))
        {
            // folder stays the same root while subpath grows, so that entries can be given
            // relative to the root at any depth.
            CollectFilesRecursive(folder, list, extensions, fullPaths, subpath + name, depth - 1);
            continue;
        }
        std::error_code error;
        if (entry.is_directory(error))
            continue; // a link to a folder
        std::string stem = name;
        std::string pattern = LowerAscii(SplitFileExtension(stem));
        // The semicolons on both sides make the match exact: ".wa" becomes ";.wa;", which is not
        // found in "@;.wav;.mp3;". A file without an extension gives ";;", which the converted
        // list never contains, so it is taken only when there is no filter.
        pattern.insert(pattern.begin(), ';');
        pattern.push_back(';');
        if (!extensions.empty() && extensions.find(pattern) == std::string::npos)
            continue;
        list.push_back((fullPaths ? folder : std::string()) + subpath + name);
    }
}

bool CopyFileOver(const std::string& from, const std::string& to)
{
    // Copied beside the target and renamed over it: a failed copy leaves the target as it was,
    // and a process that has the old file mapped (a host with the plug-in loaded) keeps it.
    platform::Guid guid;
    platform::CreateGuid(guid);
    const fs::path target = ToNative(to);
    // The suffix is joined to the file name itself, so the part file lies in the target's folder.
    // A rename replaces the target in one step only within one file system.
    fs::path part = target;
    part += ".part-" + GuidToString(guid);
    std::error_code error;
    fs::copy_file(ToNative(from), part, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::rename(part, target, error);
    if (error)
    {
        // A separate error code keeps the cause of the failed copy or rename for the log line and
        // the return value.
        std::error_code ignored;
        fs::remove(part, ignored);
        platform::Log("Cannot copy " + from + " to " + to + ": " + error.message());
    }
    return !error;
}

void DeleteFileIfPresent(const std::string& path)
{
    std::error_code error;
    fs::remove(ToNative(path), error);
}

bool ReadTextFile(const std::string& path, std::string& text)
{
    std::FILE* file = std::fopen(ToNative(path).c_str(), "rb");
    if (!file)
        return false;
    // The system's strings cannot hold a zero byte: each one is left out, the bytes after it
    // are kept.
    char chunk[4096];
    for (;;)
    {
        // A short count means the end of the file or a read error, and both end the loop. A file
        // whose size is a multiple of 4096 takes one more read, which returns 0.
        const size_t n = std::fread(chunk, 1, sizeof chunk, file);
        std::copy_if(chunk, chunk + n, std::back_inserter(text), [](char c) { return c != '\0'; });
        if (n < sizeof chunk)
            break;
    }
    std::fclose(file);
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(ToNative(path).c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that it runs even after a failed write. It also hands over the bytes
    // still buffered, so a full disk may show up only here.
    return std::fclose(file) == 0 && written;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes)
{
    platform::Guid guid;
    platform::CreateGuid(guid);
    const std::string part = path + ".part-" + GuidToString(guid);
    // The bytes reach the disk before the rename, so a crash never leaves the new name on a
    // file whose content is still missing.
    bool written = false;
    if (std::FILE* file = std::fopen(ToNative(part).c_str(), "wb"))
    {
        // fflush must come before fsync: fsync covers what the system has been given, not what is
        // still in the stream's buffer. The && chain stops at the first failure, and the file is
        // closed below in either case.
        written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                  std::fflush(file) == 0 && fsync(fileno(file)) == 0;
        written = std::fclose(file) == 0 && written;
    }
    std::error_code error;
    if (written)
        fs::rename(ToNative(part), ToNative(path), error);
    if (!written || error)
    {
        DeleteFileIfPresent(part);
        return false;
    }
    return true;
}

void ReadFileToBuffer(const std::string& path, void* buffer, size_t& length)
{
    // A zero length counts as a failure, so a result of 0 is left to mean that nothing could be
    // read from an opened file, such as an empty one.
    if (!buffer || length == 0)
    {
        length = kReadFileFailed;
        return;
    }
    std::FILE* file = std::fopen(ToNative(path).c_str(), "rb");
    if (!file)
    {
        length = kReadFileFailed;
        return;
    }
    length = std::fread(buffer, 1, length, file);
    std::fclose(file);
}

bool GetDiskFreeSpaceInfo(const std::string& path, int& kilobytes, int& megabytes, float& gigabytes)
{
    uint64_t bytes = 0;
    if (!platform::GetFreeDiskBytes(ToNative(path).string(), bytes))
        return false;
    const uint64_t kb = bytes / 1024;
    // Capped before the narrowing, and the other two values are derived from the capped one. 3 GiB
    // free gives 3145728, 3072 and 3.0; 4 TiB free is capped at 2147483647 kilobytes, which gives
    // 2097151 megabytes and about 2048 gigabytes.
    kilobytes = static_cast<int>(std::min<uint64_t>(kb, INT_MAX));
    megabytes = kilobytes / 1024;
    gigabytes = static_cast<float>(kilobytes) * (1.0f / 1048576.0f);
    return true;
}

namespace
{

// The program as a file path, the arguments as they stand, all in the file system's bytes.
std::vector<std::string> NativeCommand(const std::string& program,
                                       const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    // Only the program's name has '\' turned into '/'. Arguments change encoding but keep their
    // backslashes, since they need not be paths.
    argv.push_back(NativePath(program));
    for (const std::string& argument : arguments)
        argv.push_back(platform::Cp1252ToUtf8(argument));
    return argv;
}

std::string NativeFolder(const std::string& folder)
{
    return folder.empty() ? std::string() : ToNative(folder).string();
}

} // namespace

std::string RunCommandCaptureOutput(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::string& workingFolder, bool pumpMessages)
{
    // Between the pieces read, the calling thread's waiting messages are handled, so that a
    // dialog shown meanwhile paints and takes its buttons.
    std::function<void()> pump;
    // Without pumpMessages the function object stays empty. With it, handling a message can run
    // other code of this thread before the command has ended, so the caller must be ready for
    // being entered again.
    if (pumpMessages)
        pump = []
        {
            while (platform::PumpOneMessage(platform::kWmSysCommand))
            {
            }
        };
    std::string output;
    // A command that could not be started and one that wrote nothing both give an empty string;
    // use RunCommand where the difference matters.
    if (!platform::RunProcessCaptureOutput(NativeCommand(program, arguments),
                                           NativeFolder(workingFolder), output, pump))
        return {};
    return output;
}

bool RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingFolder, bool wait)
{
    const std::vector<std::string> argv = NativeCommand(program, arguments);
    const std::string folder = NativeFolder(workingFolder);
    return wait ? platform::RunProcessDiscardOutput(argv, folder)
                : platform::StartProcessDetached(argv, folder);
}

namespace
{

// Names are compared after ParseOrderPrefix has cut the number off, so "(2) Zeta" comes before
// "(10) Alpha", and folders without a number follow at 9999.
bool GroupOrder(const LibraryGroup& a, const LibraryGroup& b)
{
    return a.order != b.order ? a.order < b.order : a.name < b.name;
}

LibraryGroup MakeGroup(const fs::directory_entry& entry)
{
    LibraryGroup group;
    group.path = FromNative(entry.path());
    group.name = FromNative(entry.path().filename());
    // Only the displayed name loses its prefix; path keeps the folder's real name and so can still
    // be opened.
    ParseOrderPrefix(group.name, group.order);
    return group;
}

} // namespace

std::vector<LibraryGroup> ListLibraryGroups()
{
    return ListLibraryGroups(GetAppModulesFolder());
}

std::vector<LibraryGroup> ListLibraryGroups(const std::string& modulesFolder)
{
    std::vector<LibraryGroup> groups;
    for (const fs::directory_entry& entry : SortedEntries(modulesFolder))
    {
        if (!IsRealFolder(entry) || entry.path().filename() == "Deleted Modules")
            continue;
        LibraryGroup group = MakeGroup(entry);
        for (const fs::directory_entry& inner : SortedEntries(group.path))
            if (IsRealFolder(inner))
                group.subgroups.push_back(MakeGroup(inner));
        std::sort(group.subgroups.begin(), group.subgroups.end(), GroupOrder);
        groups.push_back(std::move(group));
    }
    std::sort(groups.begin(), groups.end(), GroupOrder);
    return groups;
}

// Looks at subgroups alone, not at the top-level groups, and compares names without their order
// prefix. The library is read from disk again on each call, so changes to its folders show at
// once.
std::string FindLibraryGroupPath(const std::string& name)
{
    for (const LibraryGroup& group : ListLibraryGroups())
        for (const LibraryGroup& subgroup : group.subgroups)
            if (subgroup.name == name)
                return subgroup.path;
    return {};
}

std::string MakeLibraryModulePath(const std::string& moduleName, const std::string& groupName)
{
    std::string folder = FindLibraryGroupPath(groupName);
    if (folder.empty())
        folder = GetAppModulesFolder();
    // These three names have fixed folders, which take precedence over a subgroup of the same
    // name. "Deleted Modules" and "User" lie in the user's modules folder, "System" in the
    // application's.
    if (groupName == "Deleted Modules")
        folder = GetUserModulesFolder() + "/Deleted Modules";
    else if (groupName == "User")
        folder = GetUserModulesFolder() + "/User";
    else if (groupName == "System")
        folder = GetAppModulesFolder() + "/System";
    std::string name = moduleName.empty() ? std::string("noname") : moduleName;
    // Also strips forbidden characters from the name. If "Pad.hom" and "Pad-1.hom" exist, "Pad"
    // becomes "Pad-2". Nothing is created here, so the name stays free only until someone else
    // takes it.
    MakeUniqueFileName(folder, name, ".hom");
    return folder + "/" + name + ".hom";
}
