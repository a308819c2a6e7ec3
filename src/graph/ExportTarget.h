#pragma once
// The two pieces of a module's export (as a program or as a plug-in) that belong to the module
// code: the check that the target file may be written, and the query of the script files and
// folders the interpreter has in use, which the export takes along.

#include <string>
#include <vector>

enum class ExportTargetKind
{
    kProgram,
    kPlugin,
};

// True when the export may write the file. A path that names no file (nothing there, or a
// folder) is free. An existing file that opens with other writers kept out is overwritten when
// ConfirmOverwriteFile agrees. A file in use gets a warning that names it, and false.
bool ConfirmExportTarget(const std::string& path, ExportTargetKind kind);

// Runs on the script interpreter thread: appends the elements of $LOADED_FEATURES to
// loadedFeatures and those of $LOAD_PATH to loadPath, each as a text. A variable that holds no
// array leaves its list as it is.
void QueryScriptLoadPaths(std::vector<std::string>& loadedFeatures,
                          std::vector<std::string>& loadPath);

// The export's call: hands QueryScriptLoadPaths to the interpreter thread and returns when it
// has run there.
void RunScriptLoadPathQuery(std::vector<std::string>& loadedFeatures,
                            std::vector<std::string>& loadPath);
