#include "graph/ExportTarget.h"

#include "editor/support/ConfirmOverwriteFile.h"
#include "engine/Paths.h"
#include "platform/Log.h"
#include "platform/StringTable.h"
#include "script/RubyInterpreter.h"
#include "script/ScriptTexts.h"

#include <memory>
#include <stdexcept>

namespace
{

struct InUseWarning
{
    unsigned textId;
    // Built-in wording; "%s" is replaced by the path.
    const char* fallback;
};

const InUseWarning& WarningFor(ExportTargetKind kind)
{
    static const InUseWarning kProgram = {
        19206, "The program file %s is in use and cannot be written.\nClose the program that "
               "uses it and export again."};
    static const InUseWarning kPlugin = {
        19207, "The plug-in file %s is in use and cannot be written.\nClose the host that uses "
               "it and export again."};
    return kind == ExportTargetKind::kProgram ? kProgram : kPlugin;
}

// The path goes into the one place of the text as it stands: it is not a format.
std::string WithPath(std::string text, const std::string& path)
{
    size_t place = text.find("%s");
    if (place != std::string::npos)
        text.replace(place, 2, path);
    return text;
}

} // namespace

bool ConfirmExportTarget(const std::string& path, ExportTargetKind kind)
{
    if (!FileExists(path))
        return true;
    bool accessible = false;
    try
    {
        accessible = IsFileAccessible(path);
    }
    catch (const std::runtime_error&)
    {
        // Gone since it was found: nothing is in the way.
        return true;
    }
    if (accessible)
        return ConfirmOverwriteFile(path);

    const InUseWarning& warning = WarningFor(kind);
    const std::string text = platform::LoadResourceStringOr(warning.textId, warning.fallback);
    platform::MessageBox(WithPath(text, path), "", platform::kMbOk | platform::kMbIconWarning);
    return false;
}

void QueryScriptLoadPaths(std::vector<std::string>& loadedFeatures,
                          std::vector<std::string>& loadPath)
{
    AppendScriptTexts(loadedFeatures, GetScriptGlobalVariable("$LOADED_FEATURES"));
    AppendScriptTexts(loadPath, GetScriptGlobalVariable("$LOAD_PATH"));
}

void RunScriptLoadPathQuery(std::vector<std::string>& loadedFeatures,
                            std::vector<std::string>& loadPath)
{
    // The event fills lists of its own: a wait that runs out (the editing environment's limit)
    // leaves it to run after the caller has gone, and only an answer that ran is taken.
    struct Lists
    {
        std::vector<std::string> features;
        std::vector<std::string> paths;
    };
    auto lists = std::make_shared<Lists>();
    bool ran = CRubyInterpreter::Instance().RunEvent(new CRubyThreadEventCustom(
        "QueryScriptLoadPaths", [lists] { QueryScriptLoadPaths(lists->features, lists->paths); }));
    if (!ran)
        return;
    loadedFeatures.insert(loadedFeatures.end(), lists->features.begin(), lists->features.end());
    loadPath.insert(loadPath.end(), lists->paths.begin(), lists->paths.end());
}
