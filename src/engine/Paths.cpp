#include "engine/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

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
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    return HomeFolder() + "/" + fallback;
}

std::string Normalised(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

} // namespace

bool CreateFolderPath(const std::string& rawPath)
{
    std::string path = Normalised(rawPath);
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return true;
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(path.c_str(), 0755);
    return false;
}

std::string GetAppDataFolder()
{
    std::string folder = XdgFolder("XDG_DATA_HOME", ".local/share");
    CreateFolderPath(folder);
    return folder;
}

std::string GetUserDataFolder()
{
    std::string folder = GetAppDataFolder() + "/velmorant";
    CreateFolderPath(folder);
    return folder;
}

std::string GetSettingsFolder()
{
    std::string folder = XdgFolder("XDG_CONFIG_HOME", ".config") + "/velmorant";
    CreateFolderPath(folder);
    return folder;
}
