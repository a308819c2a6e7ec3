/*
 * Gives the export dialogs their shared steps: choosing a folder, trimming its last separator,
 * exchanging the script-library value and finding the plug-in info component.
 */
#include "editor/support/export/ExportDialogSupport.h"

#include "graph/InstCustom.h"
#include "platform/ui/CommonDialogs.h"
#include "primitives/system/InstVstPluginInfo.h"

namespace
{

// Values below this are a mode index with the check box clear: 1 is off with the second mode, 17
// is on with it.
constexpr int32_t kScriptLibrariesOnBit = 16;

} // namespace

const char* const kScriptLibraryModes[2] = {"Whole library folders", "Loaded files only"};

bool BrowseForFolder(platform::WindowHandle owner, std::string& path)
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Folder;
    request.title = "Please select a folder and press 'OK'.";
    request.initialFolder = path;
    request.owner = owner;
    const platform::FileDialogResult result = platform::ShowFileDialog(request);
    // On cancel or an empty result the caller's path stays as it was.
    if (!result.confirmed || result.path.empty())
        return false;
    path = result.path;
    return true;
}

void RemoveTrailingBackslash(std::string& path)
{
    if (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
}

void ExchangeScriptLibraries(platform::DataExchange& exchange, uint32_t checkId, uint32_t modeId,
                             int32_t& value)
{
    int32_t on = value >= kScriptLibrariesOnBit ? 1 : 0;
    int32_t mode = value & (kScriptLibrariesOnBit - 1);
    exchange.Check(checkId, on);
    exchange.Selection(modeId, mode);
    // A list without a selection gives a negative mode, stored as 0. The mode is kept while the
    // box is clear, so ticking it again brings back the old choice.
    if (exchange.IsSaving())
        value = (on != 0 ? kScriptLibrariesOnBit : 0) + (mode < 0 ? 0 : mode);
}

CInstVstPluginInfo* FindPluginInfo(CInstCustom* module)
{
    return module != nullptr ? dynamic_cast<CInstVstPluginInfo*>(
                                   module->FindComponentByType(CInstVstPluginInfo::kTypeId))
                             : nullptr;
}
