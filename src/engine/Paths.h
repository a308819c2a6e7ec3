#pragma once
// The system's folders. Paths use '/' inside; functions that take a path accept '\' too.

#include <string>

// The user's application-data folder: $XDG_DATA_HOME, else ~/.local/share; created when
// missing. Tests redirect it with XDG_DATA_HOME.
std::string GetAppDataFolder();
// The product's folder inside the application-data folder, created when missing.
std::string GetUserDataFolder();
// The settings folder: $XDG_CONFIG_HOME/velmorant, else ~/.config/velmorant; created when missing.
std::string GetSettingsFolder();

// Creates every missing folder along the path; true when the path already existed.
bool CreateFolderPath(const std::string& path);
