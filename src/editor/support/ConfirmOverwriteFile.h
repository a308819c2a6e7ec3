#pragma once
// The question asked before an export or save writes over an existing file.

#include <string>

// True when the file may be overwritten: at once while the preference "Warn Overwrites" is
// off, else when the overwrite dialog ends with OK; its ticked box then turns the preference
// off. Cancel (or nobody to answer) keeps the file and the preference.
bool ConfirmOverwriteFile(const std::string& path);
