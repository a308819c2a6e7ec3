#pragma once
// The question asked before an export or save writes over an existing file.

#include <string>

// True when the file may be overwritten: at once while the preference "Warn Overwrites" is
// off, else when the user answers yes (without a display nobody can answer: no).
bool ConfirmOverwriteFile(const std::string& path);
